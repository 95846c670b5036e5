/*
 * Validates pet ids character by character and extracts the id from a local: reference.
 */
#include "appearance/pet_id.h"

#include "common/unicode_text.h"

namespace tessary {

bool is_valid_pet_id(std::string_view id) {
  if (id.empty() || id.size() > 128 || id.starts_with('.')) return false;
  for (std::size_t at = 0; at < id.size();) {
    const std::size_t len = utf8_char_length(id, at);
    const char32_t c = decode_utf8_char(id, at, len);
    // Decoded code points are checked, so a C1 control written as two UTF-8 bytes is caught; NUL
    // falls under the 0x20 test.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '/' || c == '\\') return false;
    at += len;
  }
  return true;
}

std::optional<std::string_view> local_pet_id(std::string_view reference) {
  const std::size_t colon = reference.find(':');
  if (colon == std::string_view::npos || reference.substr(0, colon) != "local") return std::nullopt;
  const std::string_view id = reference.substr(colon + 1);
  if (!is_valid_pet_id(id)) return std::nullopt;
  return id;
}

}  // namespace tessary
