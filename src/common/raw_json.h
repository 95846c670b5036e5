#pragma once
// A reply already written as JSON text (a large list written by a streaming writer), carried in a
// Json value so that every command body keeps one return type. The reply writer sends the text as
// it stands; every other value is dumped.
//
// A marked reply also carries the place of its one long array and of each of that array's
// elements in the text, so that the shell can keep the text and hand the page a few elements at a
// time. The places travel packed in a binary value beside the text: moved in and out, never
// copied.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"

namespace tessary {

// No page can send a reply and no command writes these keys: the program's keys hold no NUL.
inline constexpr std::string_view kRawJsonKey{"\0rawJson", 8};
inline constexpr std::string_view kJsonRowsKey{"\0rows", 5};

// Bytes [begin, end) of a text.
struct TextSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const TextSpan&) const = default;
};

// The array's span and its elements' spans, each bound 8 bytes: [array, element 0, element 1, ...].
class JsonRows {
 public:
  JsonRows() : packed_(2 * kBound, 0) {}
  explicit JsonRows(std::vector<std::uint8_t> packed) : packed_(std::move(packed)) {
    if (packed_.size() < 2 * kBound || packed_.size() % (2 * kBound)) packed_.assign(2 * kBound, 0);
  }

  void reserve(std::size_t elements) { packed_.reserve((elements + 1) * 2 * kBound); }
  void set_array(TextSpan span) { store(0, span); }
  void add(TextSpan element) {
    packed_.resize(packed_.size() + 2 * kBound);
    store(size(), element);
  }

  TextSpan array() const { return load(0); }
  std::size_t size() const { return packed_.size() / (2 * kBound) - 1; }
  TextSpan operator[](std::size_t element) const { return load(element + 1); }

  std::vector<std::uint8_t> take_packed() && { return std::move(packed_); }

 private:
  static constexpr std::size_t kBound = sizeof(std::uint64_t);

  void store(std::size_t slot, TextSpan span) {
    const std::uint64_t bounds[2] = {span.begin, span.end};
    std::memcpy(packed_.data() + slot * 2 * kBound, bounds, sizeof bounds);
  }
  TextSpan load(std::size_t slot) const {
    std::uint64_t bounds[2];
    std::memcpy(bounds, packed_.data() + slot * 2 * kBound, sizeof bounds);
    return {static_cast<std::size_t>(bounds[0]), static_cast<std::size_t>(bounds[1])};
  }

  std::vector<std::uint8_t> packed_;
};

// A reply's text with the places of its long array.
struct MarkedJson {
  std::string text;
  JsonRows rows;
};

inline Json raw_json(std::string text) {
  Json value = Json::object();
  value[std::string(kRawJsonKey)] = std::move(text);
  return value;
}

inline Json marked_json(MarkedJson reply) {
  Json value = Json::object();
  // Room for both members first: the member list, grown, would copy the text.
  value.get_ref<Json::object_t&>().reserve(2);
  value[std::string(kRawJsonKey)] = std::move(reply.text);
  value[std::string(kJsonRowsKey)] = Json::binary(std::move(reply.rows).take_packed());
  return value;
}

// The text of a raw reply (marked or not), or nullptr for any other value.
inline const std::string* raw_json_text(const Json& value) {
  if (!value.is_object() || value.empty() || value.size() > 2) return nullptr;
  if (value.size() == 2) {
    auto rows = value.find(std::string(kJsonRowsKey));
    if (rows == value.end() || !rows->is_binary()) return nullptr;
  }
  auto it = value.find(std::string(kRawJsonKey));
  if (it == value.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

// The JSON text sent to the page for a reply value (a raw reply's text is moved out, not copied).
inline std::string json_reply_text(Json value) {
  if (raw_json_text(value))
    return std::move(value[std::string(kRawJsonKey)].get_ref<std::string&>());
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tessary
