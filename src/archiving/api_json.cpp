/*
 * Parses service replies with simdjson into an ApiJson that owns its parser. It then reads
 * members, strings, integers and error texts from the document, giving none rather than failing on
 * absent or mistyped values.
 */
#include "archiving/api_json.h"

#include "common/json.h"

namespace tessary {

using simdjson::dom::element_type;

// The size is refused before any allocation. allocate then sizes the parser to this text and fixes
// the depth bound, so nesting deeper than 256 fails inside parse.
Result<ApiJson> parse_api_json(std::string_view text) {
  if (text.size() > kApiBodyCap) return fail("reply larger than " + std::to_string(kApiBodyCap));
  ApiJson reply;
  reply.parser_ = std::make_unique<simdjson::dom::parser>(kApiBodyCap);
  if (auto error = reply.parser_->allocate(text.size(), kApiDepthBound)) {
    return fail(simdjson::error_message(error));
  }
  auto parsed = reply.parser_->parse(text.data(), text.size(), true);
  if (parsed.error()) return fail(simdjson::error_message(parsed.error()));
  // root_ points into memory owned by parser_. The parser sits behind a unique_ptr, so moving the
  // ApiJson keeps root_ valid.
  reply.root_ = parsed.value_unsafe();
  return reply;
}

std::optional<JsonNode> json_member(JsonNode node, std::string_view key) {
  if (node.type() != element_type::OBJECT) return std::nullopt;
  std::optional<JsonNode> found;
  // The loop does not stop at the first match, so a duplicated key yields its last value.
  for (auto field : simdjson::dom::object(node)) {
    if (field.key == key) found = field.value;
  }
  return found;
}

std::optional<std::string_view> json_string_value(std::optional<JsonNode> node) {
  if (!node || node->type() != element_type::STRING) return std::nullopt;
  return std::string_view(*node);
}

std::optional<std::int64_t> json_int64_value(std::optional<JsonNode> node) {
  if (!node || node->type() != element_type::INT64) return std::nullopt;
  return std::int64_t(*node);
}

// A number in the unsigned-only range is printed through the UINT64 case, and a double through
// Json's dump. An empty string counts as no value.
std::optional<std::string> json_value_text(std::optional<JsonNode> node) {
  if (!node) return std::nullopt;
  switch (node->type()) {
    case element_type::INT64:
      return std::to_string(std::int64_t(*node));
    case element_type::UINT64:
      return std::to_string(std::uint64_t(*node));
    case element_type::DOUBLE:
      return Json(double(*node)).dump();
    case element_type::STRING: {
      std::string_view text(*node);
      if (text.empty()) return std::nullopt;
      return std::string(text);
    }
    default:
      return std::nullopt;
  }
}

// Only string members count, so a numeric "message" is passed over in favour of "msg".
std::optional<std::string> api_error_message(JsonNode node) {
  for (std::string_view key : {"message_zh", "message", "msg"}) {
    if (auto text = json_string_value(json_member(node, key))) return std::string(*text);
  }
  return std::nullopt;
}

}  // namespace tessary
