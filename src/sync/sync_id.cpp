/*
 * Checks identifier texts: a hyphenated 36-byte UUID for every id, and for item ids also 24 hex
 * digits.
 */
#include "sync/sync_id.h"

namespace tessary {
namespace {

constexpr std::string_view kInvalidSyncId = "同步标识无效";

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool is_uuid_text(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Hyphens at 8, 13, 18 and 23 split the 36 bytes into groups of 8, 4, 4, 4 and 12 hex digits.
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? text[i] != '-' : !is_hex_digit(text[i])) return false;
  }
  return true;
}

Result<void> check_sync_id(std::string_view id) {
  if (is_uuid_text(id)) return {};
  // Only this check takes 24 hex digits; validate_sync_id refuses them.
  if (id.size() == 24) {
    bool all_hex = true;
    for (char c : id) all_hex = all_hex && is_hex_digit(c);
    if (all_hex) return {};
  }
  return fail(std::string(kInvalidSyncId));
}

Result<void> validate_sync_id(std::string_view id) {
  if (is_uuid_text(id)) return {};
  return fail(std::string(kInvalidSyncId));
}

}  // namespace tessary
