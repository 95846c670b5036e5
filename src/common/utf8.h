#pragma once
// UTF-8: writing one code point, and checking the sequence that starts at a byte.
#include <cstddef>
#include <string>
#include <string_view>

namespace tessary {

inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The sequence at a byte as RFC 3629 allows it (no overlong forms, no surrogates, nothing above
// U+10FFFF): `length` is what its lead byte announces (0 for a byte that starts no sequence),
// `valid` how many of those bytes are present and well-formed, the lead included.
struct Utf8Sequence {
  std::size_t length = 0;
  std::size_t valid = 0;
  bool whole() const { return length != 0 && valid == length; }
};

inline Utf8Sequence utf8_sequence_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  Utf8Sequence seq;
  unsigned char low = 0x80, high = 0xBF;  // the range of the first continuation byte
  if (lead < 0x80) {
    seq.length = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    seq.length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    seq.length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    seq.length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return seq;
  }
  seq.valid = 1;
  while (seq.valid < seq.length && at + seq.valid < text.size()) {
    const unsigned char c = byte(at + seq.valid);
    const bool first = seq.valid == 1;
    if (c < (first ? low : 0x80) || c > (first ? high : 0xBF)) break;
    ++seq.valid;
  }
  return seq;
}

}  // namespace tessary
