/*
 * Tests skin ids against the built-in list and the allowed characters.
 */
#include "appearance/skin_id.h"

#include <algorithm>

namespace tessary {
namespace {

bool is_lower_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

const std::array<std::string_view, 3>& builtin_skin_ids() {
  return kBuiltinSkinIds;
}

bool is_builtin_skin_id(std::string_view id) {
  return std::ranges::find(kBuiltinSkinIds, id) != kBuiltinSkinIds.end();
}

bool is_valid_skin_id(std::string_view id) {
  // For example, "a.b" passes at exactly 3 bytes, while "-ab" and "Ab1" fail on their first
  // character.
  if (id.size() < 3 || id.size() > 64) return false;
  if (!is_lower_or_digit(id[0])) return false;
  return std::ranges::all_of(id.substr(1), [](char c) {
    return is_lower_or_digit(c) || c == '-' || c == '.' || c == '_';
  });
}

}  // namespace tessary
