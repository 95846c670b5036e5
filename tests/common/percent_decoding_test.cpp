/*
 * Checks percent_decode and utf8_lossy: percent_decode turns valid %XX escapes into bytes and
 * leaves anything else as written, and utf8_lossy replaces ill-formed UTF-8 with U+FFFD.
 */
#include "common/percent_decoding.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// Decoding is a single pass, so "%2520" yields "%20", not a space. In "%%41" the first '%' stays
// literal and scanning resumes at the second. Hex digits of either case work.
TEST(PercentDecoding, DecodesValidEscapesAndKeepsTheRest) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a%20b", "a b"},
      {"%2Fhome%2fann", "/home/ann"},
      {"%E5%9B%BE", "图"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz%41", "%zzA"},
      {"%%41", "%A"},
      {"%2520", "%20"},
      {"%00", std::string_view("\0", 1)},
  };
  for (auto [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
}

TEST(PercentDecoding, ReplacesIllFormedUtf8) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain", "plain"},
      {"图片 ✓ 😀", "图片 ✓ 😀"},
      {"a\xFF"
       "b",
       "a\uFFFD"
       "b"},
      {"\xC3", "\uFFFD"},  // cut short at the end
      {"\xE5\x9B"
       "x",
       "\uFFFD"
       "x"},                                   // cut short: one replacement for the valid start
      {"\xC0\xAF", "\uFFFD\uFFFD"},            // overlong form
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80\x80", "\uFFFD\uFFFD"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(utf8_lossy(in), out);
}

}  // namespace
}  // namespace tessary
