/*
 * Walks UTF-8 text character by character, measuring each with utf8_char_length so that a stray or
 * cut-off byte counts as a one-byte character and never stops the walk. decode_utf8_char turns a
 * measured character into a code point. The validity check tests that code point for overlong
 * forms, surrogates and range, and the white-space helpers test it against the White_Space list.
 * to_valid_utf8 uses the stricter utf8_sequence_at instead, to find maximal invalid subparts.
 */
#include "common/unicode_text.h"

#include <algorithm>

#include "common/utf8.h"

namespace tessary {
namespace {

// Start of the character that ends just before `end`.
std::size_t previous_start(std::string_view text, std::size_t end) {
  // Steps back over at most three continuation bytes; end must be above 0.
  std::size_t at = end - 1;
  while (at > 0 && end - at < 4 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  // The lead found must measure exactly up to end, or else the last byte stands alone: for 'a'
  // then a lone 0xA9 with end 2, the walk reaches 'a', which measures 1, not 2, so 1 is returned.
  return utf8_char_length(text, at) == end - at ? at : end - 1;
}

}  // namespace

std::size_t utf8_char_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[at]);
  // Leads 0xC0-0xDF give 2, 0xE0-0xEF give 3 and 0xF0-0xF7 give 4; a continuation byte, or 0xF8
  // and above, is taken as one byte.
  const std::size_t len = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 1;
  // A sequence cut off by the end of the text, or one missing a continuation byte, leaves its lead
  // as a lone byte, so callers advance by at least 1 before the end.
  if (at + len > text.size()) return 1;
  for (std::size_t i = 1; i < len; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  return len;
}

char32_t decode_utf8_char(std::string_view text, std::size_t at, std::size_t len) {
  const auto b = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[at + i]));
  };
  switch (len) {
    case 2:
      return ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
    case 3:
      // E4 B8 AD gives (0x4 << 12) | (0x38 << 6) | 0x2D = 0x4E2D.
      return ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    case 4:
      return ((b(0) & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) |
             (b(3) & 0x3Fu);
    default:
      return b(0) < 0x80 ? b(0) : 0xFFFD;
  }
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t len = utf8_char_length(text, at);
    const auto lead = static_cast<unsigned char>(text[at]);
    if (len == 1 && lead >= 0x80) return false;
    // A measured length alone is not enough: C0 AF measures 2 bytes yet decodes to 0x2F, an
    // overlong form the test below rejects.
    const char32_t c = decode_utf8_char(text, at, len);
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && c < 0x10000) ||
        (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      return false;
    }
    at += len;
  }
  return true;
}

// Zero-width characters such as U+200B are not in the list, so they are neither trimmed nor
// collapsed.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::size_t space_length_at(std::string_view text, std::size_t at) {
  const std::size_t len = utf8_char_length(text, at);
  // len is tested first because at the end of the text there is no byte to decode.
  return len && is_unicode_space(decode_utf8_char(text, at, len)) ? len : 0;
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t begin = 0;
  // A stray byte decodes to U+FFFD, which is not space, so trimming stops at it.
  while (begin < text.size()) {
    const std::size_t len = utf8_char_length(text, begin);
    if (!is_unicode_space(decode_utf8_char(text, begin, len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  // The backward walk stops at begin, so an all-space text gives an empty view and no character is
  // examined twice.
  while (end > begin) {
    const std::size_t at = previous_start(text, end);
    if (!is_unicode_space(decode_utf8_char(text, at, end - at))) break;
    end = at;
  }
  return text.substr(begin, end - begin);
}

std::string collapse_unicode_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t len = utf8_char_length(text, at);
    if (is_unicode_space(decode_utf8_char(text, at, len))) {
      // Spaces before the first kept character leave nothing pending, and trailing spaces stay
      // pending and are never written: two spaces, 'a', a space, U+3000, 'b' and a space give "a
      // b".
      pending_space = !out.empty();
    } else {
      if (pending_space) out += ' ';
      pending_space = false;
      out.append(text.substr(at, len));
    }
    at += len;
  }
  return out;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  // A stray byte counts as one character, so the cut never falls inside a measured sequence.
  for (std::size_t n = 0; n < count && at < text.size(); ++n) at += utf8_char_length(text, at);
  return text.substr(0, at);
}

std::string to_valid_utf8(std::string bytes) {
  std::size_t at = 0;
  // Finds how much of the text is whole sequences; an all-valid text is returned as the moved
  // parameter, with no copy.
  while (at < bytes.size()) {
    const Utf8Sequence seq = utf8_sequence_at(bytes, at);
    if (!seq.whole()) break;
    at += seq.length;
  }
  if (at == bytes.size()) return bytes;
  std::string out(bytes, 0, at);
  while (at < bytes.size()) {
    const Utf8Sequence seq = utf8_sequence_at(bytes, at);
    if (seq.whole()) {
      out.append(bytes, at, seq.length);
      at += seq.length;
    } else {
      out += "\xEF\xBF\xBD";
      // Skips the lead and the continuation bytes that fit it, or one byte when it starts no
      // sequence: F0 80 gives two replacements, since 0x80 is below the 0x90 that F0 needs, and
      // 0x80 alone starts nothing.
      at += std::max<std::size_t>(seq.valid, 1);
    }
  }
  return out;
}

}  // namespace tessary
