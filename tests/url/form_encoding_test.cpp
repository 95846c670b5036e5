/*
 * form_urlencode keeps ASCII letters, digits and "*-._", turns a space into "+", and writes every
 * other byte as uppercase %XX, including "~", NUL and each UTF-8 byte separately.
 */
#include "url/form_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

TEST(FormEncodingTest, KeepsOnlyTheUnreservedSetAndEncodesTheRest) {
  struct Case {
    std::string input;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},
      {"AZaz09*-._", "AZaz09*-._"},
      {"a b", "a+b"},
      {"+", "%2B"},
      {"~!'()", "%7E%21%27%28%29"},
      {"https://x.com/a?b=c&d", "https%3A%2F%2Fx.com%2Fa%3Fb%3Dc%26d"},
      {"中", "%E4%B8%AD"},
      {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
      {"%20", "%2520"},
  };
  for (const auto& c : cases) EXPECT_EQ(form_urlencode(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace tessary
