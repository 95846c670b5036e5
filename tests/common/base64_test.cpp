/*
 * Checks base64_encode against fixed pairs covering each padding length, a triple that encodes to
 * '+' and '/', embedded NUL bytes and multibyte UTF-8 input.
 */
#include "common/base64.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(Base64, EncodesEveryPaddingLengthAndHighBytes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {"user:", "dXNlcjo="},
      {"ann:p@ss word", "YW5uOnBAc3Mgd29yZA=="},
      {"\xFB\xFF\xBF", "+/+/"},
      {std::string_view("\0\0", 2), "AAA="},
      {"图", "5Zu+"},
  };
  // The input is streamed on a mismatch, so the failing case is named.
  for (auto [in, out] : cases) EXPECT_EQ(base64_encode(in), out) << in;
}

}  // namespace
}  // namespace tessary
