/*
 * Encodes bytes as padded Base64: each whole group of three bytes gives four characters, and a
 * last one or two bytes give two or three characters plus "=" padding.
 */
#include "common/base64.h"

#include <cstdint>

namespace tessary {

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Written in place: a pet's sprite sheet of 10 MiB goes through here on the window's thread.
  std::string out((bytes.size() + 2) / 3 * 4, '\0');
  // The output was sized (n + 2) / 3 * 4 up front: 5 bytes give 8 characters, the last group
  // padded.
  char* to = out.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                            (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) |
                            std::uint32_t(std::uint8_t(bytes[i + 2]));
    *to++ = kAlphabet[(n >> 18) & 63];
    *to++ = kAlphabet[(n >> 12) & 63];
    *to++ = kAlphabet[(n >> 6) & 63];
    *to++ = kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Missing bytes count as zero: one byte 0x4D gives "TQ==", its two characters from its top 12
    // bits.
    std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (rest == 2) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    *to++ = kAlphabet[(n >> 18) & 63];
    *to++ = kAlphabet[(n >> 12) & 63];
    *to++ = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    *to++ = '=';
  }
  return out;
}

}  // namespace tessary
