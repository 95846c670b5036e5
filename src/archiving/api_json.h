#pragma once
// Replies of outside services read as JSON: bounded in size and nesting before they are parsed,
// and read in place (simdjson's document). Of a member name given twice the last value counts.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "common/result.h"

namespace tessary {

// Far above any real reply: a comments page of 2,000 comments is about 1 MB, nested 10 deep.
inline constexpr std::size_t kApiBodyCap = 32 * 1024 * 1024;
inline constexpr std::size_t kApiDepthBound = 256;

using JsonNode = simdjson::dom::element;

// A parsed reply; its nodes live as long as it does.
class ApiJson {
 public:
  JsonNode root() const { return root_; }

 private:
  friend Result<ApiJson> parse_api_json(std::string_view text);
  std::unique_ptr<simdjson::dom::parser> parser_;
  JsonNode root_;
};

// Fails (with simdjson's text) on text that is no JSON, longer than the cap or nested deeper than
// the bound.
Result<ApiJson> parse_api_json(std::string_view text);

// The member's value; none when the node is no object or has no such member.
std::optional<JsonNode> json_member(JsonNode node, std::string_view key);

// The string's text, or none for any other node.
std::optional<std::string_view> json_string_value(std::optional<JsonNode> node);
// A JSON integer in the signed 64-bit range, or none.
std::optional<std::int64_t> json_int64_value(std::optional<JsonNode> node);

// A number's text as the JSON writer prints it (an integer in decimal); a non-empty string
// itself; none for anything else.
std::optional<std::string> json_value_text(std::optional<JsonNode> node);

// The first of "message_zh", "message", "msg" of an object that is a string.
std::optional<std::string> api_error_message(JsonNode node);

}  // namespace tessary
