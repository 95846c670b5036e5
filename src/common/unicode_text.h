#pragma once
// UTF-8 text: validity, white space in the Unicode sense (the White_Space property), characters.
#include <cstdint>
#include <string>
#include <string_view>

namespace tessary {

// Byte length of the UTF-8 character starting at `at` (1 for a stray byte, 0 at the end).
std::size_t utf8_char_length(std::string_view text, std::size_t at);
// The code point of the `len` bytes at `at`, as `utf8_char_length` measured them; a stray byte
// above 0x7F reads as U+FFFD.
char32_t decode_utf8_char(std::string_view text, std::size_t at, std::size_t len);
bool is_valid_utf8(std::string_view text);
bool is_unicode_space(char32_t c);
// Byte length of the white-space character at `at`, 0 when there is none there.
std::size_t space_length_at(std::string_view text, std::size_t at);
// The text without white space at both ends.
std::string_view trim_unicode(std::string_view text);
// The pieces between runs of white space, joined with one space (so also trimmed).
std::string collapse_unicode_space(std::string_view text);
// The first `count` characters (Unicode scalar values), or the whole text when it is shorter.
std::string_view first_chars(std::string_view text, std::size_t count);
// The bytes read as UTF-8, each maximal invalid subpart (a lead byte with the continuation bytes
// that fit it, or a lone byte) replaced by one U+FFFD as decoders on the web do; valid bytes come
// back unchanged without a copy.
std::string to_valid_utf8(std::string bytes);

}  // namespace tessary
