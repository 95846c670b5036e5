/*
 * Reads items.json and collections.json into records with simdjson. Items go through the on-demand
 * parser: read_item_into walks an object's fields, matches each key against kKeyNames, marks it in
 * a bit set to catch duplicates and missing required keys, and hands the value to read_field. The
 * text readers here decode JSON strings themselves from the raw bytes, using per-thread scratch
 * buffers. A large array is first split and its elements read on several threads; whenever that
 * attempt does not succeed, the whole text is read again as one document, which names the fault.
 * Collections use the DOM parser instead.
 */
#include "library/item_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "common/ascii.h"
#include "common/utf8.h"
#include "library/item_array_split.h"
#include "library/large_buffer.h"
#include "library/parallel_parts.h"

namespace tessary {
namespace {

namespace od = simdjson::ondemand;
using simdjson::SUCCESS;

std::string duplicate(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}
std::string missing(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}
std::string wrong_type(std::string_view key, std::string_view expected) {
  return "invalid type for `" + std::string(key) + "`, expected " + std::string(expected);
}
const std::string kMalformed = "malformed JSON";

// Reads exactly four hex digits into `value`, most significant first, and moves `p` past them only
// on success. For example, "00e9" gives 0xE9.
bool read_hex4(const char*& p, std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = hex_digit_value(p[i]);
    if (d < 0) return false;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  p += 4;
  return true;
}

// The first quotation mark, reverse solidus or control character at or after `p`, eight bytes at
// a time (the input is padded, so reading past the string's end stays inside the buffer).
const char* next_special(const char* p) {
  // Zero-byte trick: (x - 0x01…) & ~x sets a byte's high bit where that byte of x is zero, so XOR
  // with a repeated '"' or '\' turns a match into zero. The third term flags bytes below 0x20, and
  // ~word keeps bytes of 0x80 and up out. Borrows may also flag bytes after a real match but never
  // hide one, so the byte loop below finds the exact place.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  for (;;) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t quote = word ^ (kOnes * '"');
    const std::uint64_t backslash = word ^ (kOnes * '\\');
    const std::uint64_t found = ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                                ((word - kOnes * 0x20) & ~word);
    if (found & kHighs) break;
    p += 8;
  }
  while (*p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
  return p;
}

// Decodes the JSON string whose content starts at `p` (after the opening quote). Gives a view of
// the bytes themselves when they hold nothing to decode, else of `scratch` holding the decoded
// text; none when the string is malformed. The bytes are known to be well-formed UTF-8; escapes,
// control characters and surrogates are checked here.
std::optional<std::string_view> string_content(const char* p, std::string& scratch) {
  // Fast path: with no escape before the closing quote, the view points into the input and
  // `scratch` is left untouched.
  const char* run = p;
  p = next_special(p);
  if (*p == '"') return std::string_view(run, static_cast<std::size_t>(p - run));
  scratch.assign(run, p);
  for (;;) {
    if (*p == '"') return std::string_view(scratch);
    if (*p != '\\') return std::nullopt;  // a raw control character
    ++p;
    switch (*p++) {
      case '"':
        scratch.push_back('"');
        break;
      case '\\':
        scratch.push_back('\\');
        break;
      case '/':
        scratch.push_back('/');
        break;
      case 'b':
        scratch.push_back('\b');
        break;
      case 'f':
        scratch.push_back('\f');
        break;
      case 'n':
        scratch.push_back('\n');
        break;
      case 'r':
        scratch.push_back('\r');
        break;
      case 't':
        scratch.push_back('\t');
        break;
      case 'u': {
        std::uint32_t c;
        if (!read_hex4(p, c)) return std::nullopt;
        // A low surrogate with no high surrogate before it is malformed.
        if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
          std::uint32_t low;
          if (p[0] != '\\' || p[1] != 'u') return std::nullopt;
          p += 2;
          if (!read_hex4(p, low) || low < 0xDC00 || low > 0xDFFF) return std::nullopt;
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(scratch, c);
        break;
      }
      default:
        return std::nullopt;
    }
    // After each escape, the plain bytes up to the next special byte are copied as one block.
    run = p;
    p = next_special(p);
    scratch.append(run, p);
  }
}

// Where texts with escapes are decoded before they are copied out at their exact size. Each thread
// has its own, since the large reads run on several.
std::string& text_scratch() {
  thread_local std::string scratch;
  return scratch;
}

// A key's text: a view of the bytes or of `scratch`. Keys get a scratch of their own, since a
// key's text is still needed (for messages) after its value has been read.
Result<std::string_view> key_text(od::field& field, std::string& scratch) {
  auto key = string_content(field.key().raw(), scratch);
  if (!key) return fail(kMalformed);
  return *key;
}

// A string value's text: a view of the bytes or of `scratch`, valid until the next use of it.
Result<std::string_view> text_view(od::value value, std::string_view key, std::string& scratch) {
  od::json_type type;
  // The type is checked first, so a non-string gets the message naming the key instead of the
  // generic malformed one.
  if (value.type().get(type) != SUCCESS) return fail(kMalformed);
  if (type != od::json_type::string) return fail(wrong_type(key, "a string"));
  od::raw_json_string raw;
  if (value.get_raw_json_string().get(raw) != SUCCESS) return fail(kMalformed);
  auto content = string_content(raw.raw(), scratch);
  if (!content) return fail(kMalformed);
  return *content;
}

Result<void> text(od::value value, std::string_view key, std::string& out) {
  auto content = text_view(value, key, text_scratch());
  if (!content) return fail(content.error());
  out = std::string(*content);  // exactly as long as the text: at 100k items the slack adds up
  return {};
}

// Null yields an empty optional. Any other value must be a string.
Result<void> optional_text(od::value value, std::string_view key, std::optional<std::string>& out) {
  bool null = false;
  if (value.is_null().get(null) != SUCCESS) return fail(kMalformed);
  if (null) {
    out.reset();
    return {};
  }
  std::string s;
  if (auto r = text(value, key, s); !r) return r;
  out = std::move(s);
  return {};
}

// Moves the entries gathered in `scratch` into `out` at its exact size and empties `scratch`.
template <typename T>
void move_exact(std::vector<T>& scratch, std::vector<T>& out) {
  out.assign(std::make_move_iterator(scratch.begin()), std::make_move_iterator(scratch.end()));
  scratch.clear();
}

Result<void> text_list(od::value value, std::string_view key, std::vector<std::string>& out) {
  od::json_type type;
  if (value.type().get(type) != SUCCESS) return fail(kMalformed);
  if (type != od::json_type::array) return fail(wrong_type(key, "a sequence"));
  od::array array;
  if (value.get_array().get(array) != SUCCESS) return fail(kMalformed);
  // Entries are gathered in a per-thread vector that keeps its capacity between calls, then copied
  // out at exact size. A failure leaves entries behind, which the next call clears.
  thread_local std::vector<std::string> scratch;
  scratch.clear();
  for (auto entry : array) {
    od::value v;
    if (entry.get(v) != SUCCESS) return fail(kMalformed);
    if (auto r = text(v, key, scratch.emplace_back()); !r) return r;
  }
  move_exact(scratch, out);
  return {};
}

// Reads a value that no field takes, checking that it is well-formed JSON all the way down.
Result<void> skip_checked(od::value value, int depth) {
  // Nesting past 1024 levels fails instead of recursing further. Callers pass the depth at which
  // the skipped value sits.
  if (depth > 1024) return fail(kMalformed);
  od::json_type type;
  if (value.type().get(type) != SUCCESS) return fail(kMalformed);
  switch (type) {
    case od::json_type::object: {
      od::object object;
      if (value.get_object().get(object) != SUCCESS) return fail(kMalformed);
      for (auto field : object) {
        od::field f;
        if (std::move(field).get(f) != SUCCESS) return fail(kMalformed);
        // Keys of skipped objects are still decoded, so a bad escape in them fails the read.
        if (!string_content(f.key().raw(), text_scratch())) return fail(kMalformed);
        if (auto r = skip_checked(f.value(), depth + 1); !r) return r;
      }
      return {};
    }
    case od::json_type::array: {
      od::array array;
      if (value.get_array().get(array) != SUCCESS) return fail(kMalformed);
      for (auto entry : array) {
        od::value v;
        if (entry.get(v) != SUCCESS) return fail(kMalformed);
        if (auto r = skip_checked(v, depth + 1); !r) return r;
      }
      return {};
    }
    case od::json_type::string: {
      // The type is already known to be string here, so the empty key name never shows in a
      // message. The call only checks the string's escapes.
      if (auto r = text_view(value, "", text_scratch()); !r) return fail(r.error());
      return {};
    }
    case od::json_type::number: {
      od::number n;
      if (value.get_number().get(n) != SUCCESS) return fail(kMalformed);
      return {};
    }
    case od::json_type::boolean: {
      bool b;
      if (value.get_bool().get(b) != SUCCESS) return fail(kMalformed);
      return {};
    }
    case od::json_type::null: {
      bool null = false;
      // A value typed as null fails unless is_null both succeeds and answers true.
      if (value.is_null().get(null) != SUCCESS || !null) return fail(kMalformed);
      return {};
    }
  }
  return fail(kMalformed);
}

// Sets `bit` in `seen` and tells whether it was clear before; callers use this to reject a key
// given twice. Item keys use bits 0 to 14, within the 32-bit set.
bool first_time(std::uint32_t& seen, int bit) {
  const std::uint32_t mask = 1u << bit;
  if (seen & mask) return false;
  seen |= mask;
  return true;
}

// Only kind, file and videoFile are read. Other keys are checked and dropped. kind and file are
// required; videoFile may be absent or null.
Result<Asset> read_asset(od::value value) {
  od::json_type type;
  if (value.type().get(type) != SUCCESS) return fail(kMalformed);
  if (type != od::json_type::object) return fail(wrong_type("assets", "struct Asset"));
  od::object object;
  if (value.get_object().get(object) != SUCCESS) return fail(kMalformed);
  Asset asset;
  std::uint32_t seen = 0;
  std::string key_scratch;
  for (auto field : object) {
    od::field f;
    if (std::move(field).get(f) != SUCCESS) return fail(kMalformed);
    auto key_read = key_text(f, key_scratch);
    if (!key_read) return fail(key_read.error());
    const std::string_view key = *key_read;
    int bit = key == "kind" ? 0 : key == "file" ? 1 : key == "videoFile" ? 2 : -1;
    if (bit < 0) {
      if (auto r = skip_checked(f.value(), 3); !r) return fail(r.error());
      continue;
    }
    if (!first_time(seen, bit)) return fail(duplicate(key));
    if (bit == 0) {
      auto s = text_view(f.value(), key, text_scratch());
      if (!s) return fail(s.error());
      auto kind = asset_kind_from_text(*s);
      if (!kind) {
        return fail("unknown variant `" + std::string(*s) +
                    "`, expected one of `image`, `live`, `video`");
      }
      asset.kind = *kind;
    } else if (bit == 1) {
      if (auto r = text(f.value(), key, asset.file); !r) return fail(r.error());
    } else {
      if (auto r = optional_text(f.value(), key, asset.videoFile); !r) return fail(r.error());
    }
  }
  // When both kind and file are missing, kind is the one reported.
  if (!(seen & 1u)) return fail(missing("kind"));
  if (!(seen & 2u)) return fail(missing("file"));
  return asset;
}

// Each key's value is both its bit in the seen set and its index in kKeyNames, so the two must
// keep the same order. kUnknown doubles as the count of known keys.
enum ItemKey {
  kId,
  kUrl,
  kTitle,
  kText,
  kSourceName,
  kAuthor,
  kCreatedAt,
  kStatus,
  kError,
  kAssets,
  kCollection,
  kTags,
  kFavorite,
  kLikeCount,
  kCommentCount,
  kUnknown
};

constexpr std::string_view kKeyNames[] = {
    "id",    "url",    "title",      "text", "sourceName", "author",    "createdAt",   "status",
    "error", "assets", "collection", "tags", "favorite",   "likeCount", "commentCount"};

ItemKey item_key(std::string_view key) {
  for (int k = 0; k < kUnknown; ++k) {
    if (key == kKeyNames[k]) return static_cast<ItemKey>(k);
  }
  return kUnknown;
}

// author, error, collection, tags, favorite, likeCount and commentCount may be absent and keep the
// Item's defaults.
constexpr std::uint32_t kRequired = (1u << kId) | (1u << kUrl) | (1u << kTitle) | (1u << kText) |
                                    (1u << kSourceName) | (1u << kCreatedAt) | (1u << kStatus) |
                                    (1u << kAssets);

// Each failure message carries the key, so it names the field at fault.
Result<void> read_field(Item& item, ItemKey which, std::string_view key, od::value value) {
  switch (which) {
    case kId:
      return text(value, key, item.id);
    case kUrl:
      return text(value, key, item.url);
    case kTitle:
      return text(value, key, item.title);
    case kText:
      return text(value, key, item.text);
    case kSourceName:
      return text(value, key, item.sourceName);
    case kCollection:
      return text(value, key, item.collection);
    case kAuthor:
      return optional_text(value, key, item.author);
    case kError:
      return optional_text(value, key, item.error);
    case kLikeCount:
      return optional_text(value, key, item.likeCount);
    case kCommentCount:
      return optional_text(value, key, item.commentCount);
    case kTags:
      return text_list(value, key, item.tags);
    case kCreatedAt: {
      auto s = text_view(value, key, text_scratch());
      if (!s) return fail(s.error());
      auto t = parse_rfc3339(*s);
      // The value must parse as RFC 3339, and the failure quotes the raw text.
      if (!t) return fail("invalid `createdAt`: " + std::string(*s));
      item.createdAt = *t;
      return {};
    }
    case kStatus: {
      auto s = text_view(value, key, text_scratch());
      if (!s) return fail(s.error());
      auto status = item_status_from_text(*s);
      if (!status) {
        return fail("unknown variant `" + std::string(*s) +
                    "`, expected one of `pending`, `ready`, `failed`");
      }
      item.status = *status;
      return {};
    }
    case kAssets: {
      od::json_type type;
      if (value.type().get(type) != SUCCESS) return fail(kMalformed);
      if (type != od::json_type::array) return fail(wrong_type(key, "a sequence"));
      od::array array;
      if (value.get_array().get(array) != SUCCESS) return fail(kMalformed);
      // Like text_list, assets are gathered in a per-thread vector and copied out at exact size.
      // read_asset does not touch this vector, so it is not reused while it is being filled.
      thread_local std::vector<Asset> scratch;
      scratch.clear();
      for (auto entry : array) {
        od::value v;
        if (entry.get(v) != SUCCESS) return fail(kMalformed);
        auto asset = read_asset(v);
        if (!asset) return fail(asset.error());
        scratch.push_back(std::move(*asset));
      }
      move_exact(scratch, item.assets);
      return {};
    }
    case kFavorite: {
      od::json_type type;
      if (value.type().get(type) != SUCCESS) return fail(kMalformed);
      if (type != od::json_type::boolean) return fail(wrong_type(key, "a boolean"));
      bool b;
      if (value.get_bool().get(b) != SUCCESS) return fail(kMalformed);
      item.favorite = b;
      return {};
    }
    case kUnknown:
      // Values of unknown keys are checked for well-formed JSON and then dropped.
      return skip_checked(value, 2);
  }
  return {};
}

// Fills `item` in place. On failure, `item` may already hold fields read before the error.
Result<void> read_item_into(od::value value, Item& item) {
  od::json_type type;
  if (value.type().get(type) != SUCCESS) return fail(kMalformed);
  if (type != od::json_type::object) return fail("invalid type, expected struct Item");
  od::object object;
  if (value.get_object().get(object) != SUCCESS) return fail(kMalformed);
  std::uint32_t seen = 0;
  std::string key_scratch;
  for (auto field : object) {
    od::field f;
    if (std::move(field).get(f) != SUCCESS) return fail(kMalformed);
    auto key_read = key_text(f, key_scratch);
    if (!key_read) return fail(key_read.error());
    const std::string_view key = *key_read;
    const ItemKey which = item_key(key);
    // Unknown keys take no bit, so they may repeat freely.
    if (which != kUnknown && !first_time(seen, which)) return fail(duplicate(key));
    if (auto r = read_field(item, which, key, f.value()); !r) return fail(r.error());
  }
  // Only when a required key is missing, the first one in kKeyNames order is reported. For
  // example, an item lacking both url and status names url.
  if ((seen & kRequired) != kRequired) {
    for (int bit = 0; bit < kUnknown; ++bit) {
      if ((kRequired & (1u << bit)) && !(seen & (1u << bit))) return fail(missing(kKeyNames[bit]));
    }
  }
  return {};
}

}  // namespace

Result<Item> read_item(od::value value) {
  Item item;
  if (auto r = read_item_into(value, item); !r) return fail(r.error());
  return item;
}

Result<std::optional<Item>> read_optional_item(od::value value) {
  bool null = false;
  if (value.is_null().get(null) != SUCCESS) return fail(kMalformed);
  if (null) return std::optional<Item>{};
  auto item = read_item(value);
  if (!item) return fail(item.error());
  return std::optional<Item>(std::move(*item));
}

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Texts from this size on are split and read on several threads.
constexpr std::size_t kSplitFrom = 1u << 20;

// The reference reader: the whole text as one document, one item after another.
Result<std::vector<Item>> read_items_whole(simdjson::padded_string_view text) {
  // The parser is allocated for the whole text's length before the text is iterated.
  od::parser parser;
  if (parser.allocate(text.length()) != SUCCESS) return fail(kMalformed);
  od::document doc;
  if (parser.iterate(text).get(doc) != SUCCESS) return fail(kMalformed);
  od::json_type type;
  if (doc.type().get(type) != SUCCESS) return fail(kMalformed);
  if (type != od::json_type::array) return fail("invalid type, expected a sequence");
  od::array array;
  if (doc.get_array().get(array) != SUCCESS) return fail(kMalformed);
  std::vector<Item> items;
  std::size_t count = 0;
  // The element count only sizes the reserve. If counting fails, items still grow as they are
  // read, and a malformed array fails in the loop.
  if (array.count_elements().get(count) == SUCCESS) items.reserve(count);
  for (auto entry : array) {
    od::value v;
    if (entry.get(v) != SUCCESS) return fail(kMalformed);
    if (auto r = read_item_into(v, items.emplace_back()); !r) return fail(r.error());
  }
  // Past the array the document must be at its end: only white space may follow.
  if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) return fail("trailing characters");
  return items;
}

// Reads one span as a document that is exactly one item.
bool read_span(od::parser& parser, simdjson::padded_string_view text, TextSpan span, Item& item) {
  // The view covers just the span but keeps the buffer's remaining capacity, so the padding after
  // the whole text counts as this span's padding.
  const simdjson::padded_string_view view(text.data() + span.begin, span.end - span.begin,
                                          text.capacity() - span.begin);
  od::document doc;
  if (parser.iterate(view).get(doc) != SUCCESS) return false;
  od::json_type type;
  if (doc.type().get(type) != SUCCESS || type != od::json_type::object) return false;
  od::value value;
  if (doc.get_value().get(value) != SUCCESS) return false;
  if (!read_item_into(value, item)) return false;
  // The document must end right after the object, so a span holding more than one value is
  // refused.
  return doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

// The items of the array read on `parts` threads at once, each with its own parser and a share of
// the elements. None when the text does not split or an element is not exactly one good item;
// the reference reader then decides (and names the fault).
std::optional<ItemsRead> read_items_in_parts(simdjson::padded_string_view text, unsigned parts) {
  auto spans = split_json_array(text, parts);
  if (!spans) return std::nullopt;
  const std::size_t count = spans->size();
  std::vector<Item> items;
  items.reserve(count);
  // The threads first fault in their own share of the fresh array, then it is filled with empty
  // items here, and each thread reads its items into their places.
  auto share = [&](unsigned k) {
    // Share k is [count·k/parts, count·(k+1)/parts). For 10 items on 4 parts that gives 0–2, 2–5,
    // 5–7 and 7–10. Shares are empty when there are fewer items than parts.
    return std::pair<std::size_t, std::size_t>{count * k / parts, count * (k + 1) / parts};
  };
  auto* const storage = reinterpret_cast<std::byte*>(items.data());
  advise_huge_pages(storage, count * sizeof(Item));
  run_in_parts(parts, [&](unsigned k) {
    const auto [first, last] = share(k);
    prefault(storage + first * sizeof(Item), (last - first) * sizeof(Item));
    return true;
  });
  // resize builds the empty items inside the capacity reserved above, so the memory stays where
  // each thread prefaulted its share.
  items.resize(count);
  const bool read = run_in_parts(parts, [&](unsigned k) {
    const auto [first, last] = share(k);
    if (first == last) return true;
    // Each thread sizes one parser for its longest span and reuses it for all its spans.
    std::size_t longest = 0;
    for (std::size_t i = first; i < last; ++i) {
      longest = std::max(longest, (*spans)[i].end - (*spans)[i].begin);
    }
    od::parser parser;
    if (parser.allocate(longest) != SUCCESS) return false;
    for (std::size_t i = first; i < last; ++i) {
      if (!read_span(parser, text, (*spans)[i], items[i])) return false;
    }
    return true;
  });
  // Any thread failing drops the whole parallel read. The caller then reads the text as one
  // document.
  if (!read) return std::nullopt;
  return ItemsRead{std::move(items), std::move(*spans)};
}

Result<ItemsRead> read_items_with_spans(simdjson::padded_string_view text, unsigned parts) {
  // A leading UTF-8 byte order mark is refused as malformed on both paths.
  if (std::string_view(text).starts_with(kBom)) return fail(kMalformed);
  // With 0 parts, the split attempt is skipped.
  if (parts > 0) {
    if (auto read = read_items_in_parts(text, parts)) return std::move(*read);
  }
  auto items = read_items_whole(text);
  if (!items) return fail(std::move(items.error()));
  return ItemsRead{std::move(*items), {}};
}

}  // namespace

Result<ItemsRead> read_items_padded(simdjson::padded_string_view text) {
  // Texts below 1 MiB (1 << 20) are read as one document. Larger ones are read on
  // large_read_parts() threads.
  return read_items_with_spans(text, text.length() >= kSplitFrom ? large_read_parts() : 0);
}

Result<std::vector<Item>> read_items_split(simdjson::padded_string_view text, unsigned parts) {
  auto read = read_items_with_spans(text, parts);
  if (!read) return fail(std::move(read.error()));
  return std::move(read->items);
}

Result<std::vector<Item>> read_items_text(std::string_view text) {
  // Copies the text into a padded buffer, since the readers need the spare bytes after it.
  const simdjson::padded_string padded(text);
  auto read = read_items_padded(padded);
  if (!read) return fail(std::move(read.error()));
  return std::move(read->items);
}

namespace {

// Both a non-array and a non-string entry give the type message for the key.
Result<std::vector<std::string>> dom_text_list(simdjson::dom::element value, std::string_view key) {
  simdjson::dom::array array;
  if (value.get_array().get(array) != SUCCESS) return fail(wrong_type(key, "a sequence"));
  std::vector<std::string> out;
  for (simdjson::dom::element entry : array) {
    std::string_view s;
    if (entry.get_string().get(s) != SUCCESS) return fail(wrong_type(key, "a string"));
    out.emplace_back(s);
  }
  return out;
}

}  // namespace

Result<Collections> read_collections_text(std::string_view text) {
  // A byte order mark, or a text holding only white space, fails as malformed before the parser
  // sees it.
  if (text.starts_with("\xEF\xBB\xBF") ||
      text.find_first_not_of(" \t\n\r") == std::string_view::npos) {
    return fail(kMalformed);
  }
  const simdjson::padded_string padded(text);
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  // Parser errors pass on simdjson's own message.
  if (auto error = parser.parse(padded).get(root)) return fail(simdjson::error_message(error));
  simdjson::dom::object object;
  if (root.get_object().get(object) != simdjson::SUCCESS)
    return fail("invalid type, expected struct Collections");
  // Starts from the defaults, so a missing key keeps its default. Keys other than folders and tags
  // are skipped unchecked.
  Collections collections = default_collections();
  std::uint32_t seen = 0;
  for (auto field : object) {
    const std::string_view key = field.key;
    std::vector<std::string>* target = nullptr;
    int bit = 0;
    if (key == "folders") {
      target = &collections.folders;
    } else if (key == "tags") {
      target = &collections.tags;
      bit = 1;
    } else {
      continue;
    }
    // Bit 0 stands for folders and bit 1 for tags; a second occurrence of either fails.
    if (!first_time(seen, bit)) return fail(duplicate(key));
    auto list = dom_text_list(field.value, key);
    if (!list) return fail(list.error());
    *target = std::move(*list);
  }
  return collections;
}

}  // namespace tessary
