/*
 * Decodes UTF-8 into code points and percent-encodes code points for the parts of a URL.
 * utf8_to_code_points replaces ill-formed input, in_encode_set decides which characters each set
 * escapes, and append_percent_encoded writes an escaped character as its UTF-8 bytes, each as
 * "%XX" in upper-case hex.
 */
#include "library/percent_encoding.h"

namespace tessary {

std::u32string utf8_to_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  while (i < text.size()) {
    unsigned char b = byte(i);
    // ASCII passes through as its own code point.
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    // lo and hi bound only the first continuation byte. They reject overlong forms (E0 needs A0 or
    // more, F0 needs 90 or more), surrogates (ED stops at 9F) and code points above U+10FFFF (F4
    // stops at 8F).
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= text.size()) {
        ok = false;
        break;
      }
      unsigned char c = byte(j);
      unsigned char min = k == 0 ? lo : 0x80, max = k == 0 ? hi : 0xBF;
      if (c < min || c > max) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      // The maximal well-formed prefix is replaced by one U+FFFD; decoding resumes after it.
      out.push_back(0xFFFD);
      // j stops at the offending byte without taking it, so that byte starts the next sequence.
      // For example, E2 82 41 gives U+FFFD and then 'A'.
      i = j;
      continue;
    }
    out.push_back(cp);
    i = j;
  }
  return out;
}

bool in_encode_set(char32_t c, EncodeSet set) {
  // Controls, DEL and every non-ASCII code point are escaped in every set.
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
  // A character outside the set is printable ASCII here, so one byte is its whole UTF-8 form.
  if (!in_encode_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  append_utf8(bytes, c);
  // For example, U+00E9 is the bytes C3 A9 and is written as "%C3%A9".
  for (unsigned char b : bytes) {
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
}

std::string percent_encode(std::u32string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_percent_encoded(out, c, set);
  return out;
}

}  // namespace tessary
