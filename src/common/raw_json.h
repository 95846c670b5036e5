#pragma once
// A reply already written as JSON text (a large list written by a streaming writer), carried in a
// Json value so that every command body keeps one return type. The reply writer sends the text as
// it stands; every other value is dumped.
#include <string>
#include <string_view>
#include <utility>

#include "common/json.h"

namespace tessary {

// No page can send a reply and no command writes this key: the program's keys hold no NUL.
inline constexpr std::string_view kRawJsonKey{"\0rawJson", 8};

inline Json raw_json(std::string text) {
  Json value = Json::object();
  value[std::string(kRawJsonKey)] = std::move(text);
  return value;
}

// The text of a raw reply, or nullptr for any other value.
inline const std::string* raw_json_text(const Json& value) {
  if (!value.is_object() || value.size() != 1) return nullptr;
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
