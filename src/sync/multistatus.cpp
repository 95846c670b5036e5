#include "sync/multistatus.h"

#include <pugixml.hpp>

#include "sync/sync_id.h"

namespace tessary {
namespace {

constexpr std::string_view kNoListing = "服务器未返回 WebDAV 文件列表，请检查完整 WebDAV 地址";

std::string_view local_name(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Whether the element was written as one self-closing tag: its start tag, read from the source
// after its name (attribute values may hold ">"), ends in "/>".
bool self_closing(const pugi::xml_node& element, std::string_view source) {
  const std::ptrdiff_t offset = element.offset_debug();
  if (offset < 0 || !source.substr(static_cast<std::size_t>(offset)).starts_with(element.name())) {
    return false;
  }
  char quote = 0;
  for (std::size_t i = static_cast<std::size_t>(offset); i < source.size(); ++i) {
    const char c = source[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i > 0 && source[i - 1] == '/';
    }
  }
  return false;
}

// The raw text of the element's text nodes, in document order, nested elements included.
void append_text(const pugi::xml_node& node, std::string& out) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata) {
      out += child.value();
    } else if (child.type() == pugi::node_element) {
      append_text(child, out);
    }
  }
}

bool is_manifest_name(std::string_view name) {
  return name.size() >= 5 && name.ends_with(".json") &&
         is_uuid_text(name.substr(0, name.size() - 5));
}

struct Walk {
  std::string_view source;
  bool multistatus = false;
  DeviceListing names;

  void visit(const pugi::xml_node& element) {
    const std::string_view name = local_name(element.name());
    const bool empty_tag = !element.first_child() && self_closing(element, source);
    if (name == "multistatus" && !empty_tag) multistatus = true;
    if (name == "href" && !empty_tag) {
      std::string text;
      append_text(element, text);
      const auto slash = text.rfind('/');
      std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
      if (is_manifest_name(last)) names.insert(std::move(last));
      return;
    }
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      if (child.type() == pugi::node_element) visit(child);
    }
  }
};

}  // namespace

Result<DeviceListing> parse_multistatus(std::string_view body) {
  pugi::xml_document document;
  const auto parsed = document.load_buffer(
      body.data(), body.size(), pugi::parse_minimal | pugi::parse_ws_pcdata, pugi::encoding_utf8);
  if (parsed.status == pugi::status_no_document_element) return fail(std::string(kNoListing));
  if (!parsed) return fail(std::string("WebDAV 文件列表无效：") + parsed.description());
  // offset_debug counts from the start of the buffer pugixml read, after any byte order mark.
  std::string_view source = body;
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  Walk walk{source};
  for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) walk.visit(child);
  }
  if (!walk.multistatus) return fail(std::string(kNoListing));
  return std::move(walk.names);
}

}  // namespace tessary
