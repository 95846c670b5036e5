#include "common/unicode_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tessary {
namespace {

TEST(ToValidUtf8, ReplacesEachMaximalInvalidSubpart) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"图片 ✓ 😀", "图片 ✓ 😀"},
      {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
      {"\x80", "\uFFFD"},
      {"\x80\xBF", "\uFFFD\uFFFD"},  // each stray continuation byte on its own
      {"\xFF\xFE", "\uFFFD\uFFFD"},
      {"\xC3", "\uFFFD"},  // cut short at the end
      {"\xE5\x9B"
       "x",
       "\uFFFD"
       "x"},  // cut short: the lead and its fitting continuation are one subpart
      {"\xF0\x9F\x98"
       "\xF0\x9F\x98\x80",
       "\uFFFD😀"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},            // overlong: C0 leads nothing
      {"\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},  // overlong three-byte form
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xED\x9F\xBF", "\uD7FF"},              // the last character before the surrogates
      {"\xF4\x8F\xBF\xBF", "\U0010FFFF"},
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF5\x80", "\uFFFD\uFFFD"},
      // The Unicode Standard's worked example (U+FFFD substitution of maximal subparts).
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a\uFFFD\uFFFD\uFFFD"
       "b\uFFFD"
       "c\uFFFD\uFFFD"
       "d"},
  };
  for (auto [in, out] : cases) {
    const std::string got = to_valid_utf8(std::string(in));
    EXPECT_EQ(got, out) << testing::PrintToString(std::string(in));
    EXPECT_TRUE(is_valid_utf8(got));
  }
}

TEST(ToValidUtf8, ValidTextKeepsItsBuffer) {
  std::string text(1000, 'a');
  text += "图";
  const char* buffer = text.data();
  const std::string same = to_valid_utf8(std::move(text));
  EXPECT_EQ(same.data(), buffer);
  EXPECT_EQ(same.size(), 1003u);
}

}  // namespace
}  // namespace tessary
