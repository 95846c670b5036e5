/*
 * Decodes UTF-8 into code points and percent-encodes them per URL component. Every set holds the
 * code points below 0x20 and above 0x7E; the others add ASCII punctuation, SpecialQuery holding
 * all of Query's and Userinfo all of Path's.
 */
#include "common/percent_encoding.h"

#include <algorithm>

#include "common/unicode_text.h"

namespace tessary {

std::u32string utf8_to_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence seq = utf8_sequence_at(text, i);
    if (seq.whole()) {
      out.push_back(decode_utf8_char(text, i, seq.length));
      i += seq.length;
    } else {
      // The longest valid-looking start (or the one byte) becomes one U+FFFD.
      out.push_back(0xFFFD);
      i += std::max<std::size_t>(seq.valid, 1);
    }
  }
  return out;
}

bool in_encode_set(char32_t c, EncodeSet set) {
  // Anything outside printable ASCII is encoded for every set, so only ASCII reaches the switch
  // and the push_back below never cuts a wider code point.
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
    case EncodeSet::Path:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' ||
             c == '{' || c == '}';
    case EncodeSet::Userinfo:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' ||
             c == '{' || c == '}' || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
  }
  return false;
}

void append_percent_encoded(std::string& out, char32_t c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  // A code point is encoded as its UTF-8 bytes, e.g. U+00E9 gives "%C3%A9".
  append_utf8(bytes, c);
  for (unsigned char b : bytes) {
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
}

std::string percent_encode(std::u32string_view text, EncodeSet set) {
  std::string out;
  // A first guess: each encoded code point takes three characters per UTF-8 byte, so the string
  // may still grow.
  out.reserve(text.size());
  for (char32_t c : text) append_percent_encoded(out, c, set);
  return out;
}

}  // namespace tessary
