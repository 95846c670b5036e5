#include "sync/multistatus.h"

// Declares the settings of the parser's entity expansion guard, which Debian's expat is built with.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/unicode_text.h"
#include "sync/sync_id.h"

namespace tessary {
namespace {

constexpr std::string_view kNoListing = "服务器未返回 WebDAV 文件列表，请检查完整 WebDAV 地址";
constexpr std::string_view kInvalid = "WebDAV 文件列表无效：";
// "<UUID>.json": no longer part of an href can be a manifest name.
constexpr std::size_t kNameSize = 36 + 5;
// Past this many bytes made by entity references in attribute values, the parser's guard against
// exponential entity expansion starts measuring (its default is 8 MiB).
constexpr unsigned long long kExpansionThreshold = 1ULL << 20;

// The most memory the parser itself may hold. It keeps every distinct element and attribute name
// and every declaration it meets, and a token whole until its end arrives; a listing the program
// takes needs its buffer for a piece or two of the body and a few names.
constexpr std::size_t kParserMemory = std::size_t{4} << 20;
constexpr std::string_view kParserMemorySpent =
    "more distinct names, declarations or longer markup than a listing holds";

// The parser's memory, counted against kParserMemory. Expat's allocation functions take no
// context, so the count in use is the calling thread's, set around every call into the parser.
struct ParserMemory {
  std::size_t used = 0;
  bool spent = false;
};
thread_local ParserMemory* current_memory = nullptr;

// Each block starts with its size, in a header that keeps the block's alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* parser_malloc(std::size_t size) {
  ParserMemory* memory = current_memory;
  if (!memory || size > kParserMemory - memory->used) {
    if (memory) memory->spent = true;
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(kHeader + size));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  memory->used += size;
  return block + kHeader;
}

void parser_free(void* pointer) {
  if (!pointer) return;
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  if (current_memory) current_memory->used -= size;
  std::free(block);
}

void* parser_realloc(void* pointer, std::size_t size) {
  if (!pointer) return parser_malloc(size);
  ParserMemory* memory = current_memory;
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  std::size_t old_size = 0;
  std::memcpy(&old_size, block, sizeof old_size);
  if (!memory || (size > old_size && size - old_size > kParserMemory - memory->used)) {
    if (memory) memory->spent = true;
    return nullptr;
  }
  auto* grown = static_cast<unsigned char*>(std::realloc(block, kHeader + size));
  if (!grown) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  memory->used = memory->used - old_size + size;
  return grown + kHeader;
}

constexpr XML_Memory_Handling_Suite kParserAllocation{&parser_malloc, &parser_realloc,
                                                      &parser_free};

// Makes the parser's allocations count against `memory` while it lives.
class CountedIn {
 public:
  explicit CountedIn(ParserMemory& memory) : outer_(current_memory) { current_memory = &memory; }
  CountedIn(const CountedIn&) = delete;
  CountedIn& operator=(const CountedIn&) = delete;
  ~CountedIn() { current_memory = outer_; }

 private:
  ParserMemory* outer_;
};

std::string_view local_name(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool is_manifest_name(std::string_view name) {
  return name.size() >= 5 && name.ends_with(".json") &&
         is_uuid_text(name.substr(0, name.size() - 5));
}

// Where the bytes that can still change on the next piece begin: a lead byte near the end whose
// character may be finished there. Every lead byte starts a character or a fault of its own, so
// replacing invalid bytes up to it and after it apart gives what replacing the whole body gives.
std::size_t settled_size(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    if (static_cast<unsigned char>(text[text.size() - back]) >= 0xC0) return text.size() - back;
  }
  return text.size();
}

}  // namespace

struct MultistatusReader::State {
  ParserMemory memory;
  XML_Parser parser = nullptr;
  // The end of the last piece that may begin a character the next piece finishes.
  std::string unsettled;
  bool any_element = false;
  bool multistatus = false;
  // A multistatus start tag just read: it counts unless its end follows as part of the same
  // self-closing tag (an end event without bytes of its own).
  bool multistatus_opened = false;
  // Elements open inside the current href, the href itself included; 0 outside.
  std::size_t href_depth = 0;
  bool in_cdata = false;
  // The current href's text after its last "/", kept only while it can still be a name.
  std::string href_tail;
  bool href_tail_too_long = false;
  DeviceListing names;
  std::optional<std::string> error;

  void settle_multistatus(bool opened_tag_had_content) {
    if (multistatus_opened && opened_tag_had_content) multistatus = true;
    multistatus_opened = false;
  }

  void add_href_text(std::string_view text) {
    const auto slash = text.rfind('/');
    if (slash != std::string_view::npos) {
      href_tail.clear();
      href_tail_too_long = false;
      text.remove_prefix(slash + 1);
    }
    if (href_tail_too_long || href_tail.size() + text.size() > kNameSize) {
      href_tail.clear();
      href_tail_too_long = true;
      return;
    }
    href_tail.append(text);
  }

  static void on_start(void* data, const XML_Char* name, const XML_Char**) {
    auto& s = *static_cast<State*>(data);
    s.settle_multistatus(true);
    s.any_element = true;
    if (s.href_depth > 0) {
      ++s.href_depth;
      return;
    }
    const std::string_view local = local_name(name);
    if (local == "multistatus") {
      s.multistatus_opened = true;
    } else if (local == "href") {
      s.href_depth = 1;
      s.href_tail.clear();
      s.href_tail_too_long = false;
    }
  }

  static void on_end(void* data, const XML_Char*) {
    auto& s = *static_cast<State*>(data);
    s.settle_multistatus(XML_GetCurrentByteCount(s.parser) > 0);
    if (s.href_depth == 0 || --s.href_depth > 0) return;
    if (!s.href_tail_too_long && is_manifest_name(s.href_tail)) s.names.insert(s.href_tail);
  }

  // With no character handler set, text reaches this handler as the raw bytes of the body:
  // entity and character references as written, line ends as sent.
  static void on_raw(void* data, const XML_Char* text, int size) {
    auto& s = *static_cast<State*>(data);
    if (s.href_depth > 0 && !s.in_cdata) s.add_href_text({text, static_cast<std::size_t>(size)});
  }

  static void on_cdata_start(void* data) { static_cast<State*>(data)->in_cdata = true; }
  static void on_cdata_end(void* data) { static_cast<State*>(data)->in_cdata = false; }
  static void on_comment(void*, const XML_Char*) {}
  static void on_instruction(void*, const XML_Char*, const XML_Char*) {}

  bool parse(std::string_view bytes, bool last) {
    if (error) return false;
    const CountedIn counted(memory);
    if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), last) == XML_STATUS_OK) {
      return true;
    }
    const XML_Error code = XML_GetErrorCode(parser);
    if (code == XML_ERROR_NO_MEMORY && memory.spent) {
      error = std::string(kInvalid) + std::string(kParserMemorySpent);
    } else if (code == XML_ERROR_NO_ELEMENTS && !any_element) {
      error = std::string(kNoListing);
    } else {
      error = std::string(kInvalid) + XML_ErrorString(code);
    }
    return false;
  }
};

MultistatusReader::MultistatusReader() : state_(std::make_unique<State>()) {
  // The body is read as UTF-8 whatever it declares. Nothing outside the body is ever loaded: no
  // external entity handler, no parameter entities. Internal entities are not expanded in text
  // (a default handler is set); in attribute values the parser's expansion guard bounds them.
  const CountedIn counted(state_->memory);
  XML_Parser parser = XML_ParserCreate_MM("UTF-8", &kParserAllocation, nullptr);
  state_->parser = parser;
  if (!parser) return;
  XML_SetUserData(parser, state_.get());
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, kExpansionThreshold);
  XML_SetElementHandler(parser, &State::on_start, &State::on_end);
  XML_SetDefaultHandler(parser, &State::on_raw);
  XML_SetCdataSectionHandler(parser, &State::on_cdata_start, &State::on_cdata_end);
  XML_SetCommentHandler(parser, &State::on_comment);
  XML_SetProcessingInstructionHandler(parser, &State::on_instruction);
}

MultistatusReader::~MultistatusReader() {
  const CountedIn counted(state_->memory);
  if (state_->parser) XML_ParserFree(state_->parser);
}

bool MultistatusReader::add(std::string_view piece) {
  State& s = *state_;
  if (!s.parser) s.error = std::string(kInvalid) + XML_ErrorString(XML_ERROR_NO_MEMORY);
  if (s.error) return false;
  std::string text = std::move(s.unsettled);
  text.append(piece);
  const std::size_t settled = settled_size(text);
  s.unsettled.assign(text, settled);
  text.resize(settled);
  return s.parse(to_valid_utf8(std::move(text)), false);
}

Result<DeviceListing> MultistatusReader::finish() {
  State& s = *state_;
  if (!s.parser) return fail(std::string(kInvalid) + XML_ErrorString(XML_ERROR_NO_MEMORY));
  s.parse(to_valid_utf8(std::move(s.unsettled)), true);
  if (s.error) return fail(std::move(*s.error));
  if (!s.multistatus) return fail(std::string(kNoListing));
  return std::move(s.names);
}

}  // namespace tessary
