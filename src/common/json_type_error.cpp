/*
 * Builds a readable type-mismatch message from the value's JSON type, showing scalars by their
 * dumped text.
 */
#include "common/json_type_error.h"

#include <fmt/format.h>

namespace tessary {

std::string invalid_type(const Json& found, std::string_view expected) {
  std::string what;
  switch (found.type()) {
    case Json::value_t::null:
      what = "null";
      break;
    case Json::value_t::boolean:
      what = fmt::format("boolean `{}`", found.get<bool>());
      break;
    case Json::value_t::string:
      // dump() keeps the quotes and escapes, so a string shows as string "abc".
      what = fmt::format("string {}", found.dump());
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      what = fmt::format("integer `{}`", found.dump());
      break;
    case Json::value_t::number_float:
      what = fmt::format("floating point `{}`", found.dump());
      break;
    case Json::value_t::array:
      // Arrays and objects are named, not dumped, so a large value does not swell the message.
      what = "sequence";
      break;
    case Json::value_t::object:
      what = "map";
      break;
    default:
      what = "value";
      break;
  }
  return fmt::format("invalid type: {}, expected {}", what, expected);
}

}  // namespace tessary
