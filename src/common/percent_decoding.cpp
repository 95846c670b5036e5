/*
 * Two passes kept apart: percent_decode may yield any bytes, and utf8_lossy then makes them valid
 * UTF-8, stepping by utf8_sequence_at.
 */
#include "common/percent_decoding.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/utf8.h"

namespace tessary {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present: "%4" at the end stays as it is, while "%41" gives "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_digit_value(text[i + 1]), low = hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Utf8Sequence seq = utf8_sequence_at(bytes, i);
    if (seq.whole()) {
      out.append(bytes.substr(i, seq.length));
      i += seq.length;
    } else {
      // The longest valid-looking start (or the one byte) becomes one replacement character.
      out += kReplacement;
      // Stepping at least one byte keeps the loop moving when no byte of the sequence looks valid.
      i += std::max<std::size_t>(seq.valid, 1);
    }
  }
  return out;
}

}  // namespace tessary
