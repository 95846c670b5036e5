#include "web/byte_range.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {
namespace {

// Returns the first header with exactly this name, or nullopt when it is absent; names are
// compared case-sensitively.
std::optional<std::string> header(const ByteRangeAnswer& a, const std::string& name) {
  for (const auto& [n, v] : a.headers)
    if (n == name) return v;
  return std::nullopt;
}

struct Case {
  const char* range;
  std::uint64_t size;
  int status;
  std::uint64_t offset;
  std::uint64_t length;
  const char* content_range;  // nullptr: none
};

TEST(ByteRangeTest, AnswersEachRangeForm) {
  // For "bytes=-500" of 1000, the last 500 bytes start at 1000 - 500 = 500, giving "500-999". An
  // end past the file is clipped to size - 1, so 900-5000 yields 100 bytes, and a suffix longer
  // than the file yields the whole file. A number too large for 64 bits is clipped when it is an
  // end but makes a start unsatisfiable. Spaces and the case of the unit are tolerated.
  const Case cases[] = {
      // One satisfiable range.
      {"bytes=0-99", 1000, 206, 0, 100, "bytes 0-99/1000"},
      {"bytes=100-", 1000, 206, 100, 900, "bytes 100-999/1000"},
      {"bytes=-500", 1000, 206, 500, 500, "bytes 500-999/1000"},
      {"bytes=999-999", 1000, 206, 999, 1, "bytes 999-999/1000"},
      {"bytes=900-5000", 1000, 206, 900, 100, "bytes 900-999/1000"},  // end clipped
      {"bytes=-5000", 1000, 206, 0, 1000, "bytes 0-999/1000"},        // suffix longer than file
      {"bytes=0-99999999999999999999999", 10, 206, 0, 10, "bytes 0-9/10"},
      {" Bytes = 2 - 3 ", 10, 206, 2, 2, "bytes 2-3/10"},
      // Nothing of the file is asked for.
      {"bytes=1000-", 1000, 416, 0, 0, "bytes */1000"},
      {"bytes=1000-2000", 1000, 416, 0, 0, "bytes */1000"},
      {"bytes=99999999999999999999999-", 1000, 416, 0, 0, "bytes */1000"},
      {"bytes=-0", 1000, 416, 0, 0, "bytes */1000"},
      {"bytes=0-99", 0, 416, 0, 0, "bytes */0"},
      {"bytes=-500", 0, 416, 0, 0, "bytes */0"},
      // No range, several ranges or garbage: the whole file.
      {"", 1000, 200, 0, 1000, nullptr},
      {"", 0, 200, 0, 0, nullptr},
      {"bytes=0-1,5-6", 1000, 200, 0, 1000, nullptr},
      {"bytes=0-99,", 1000, 200, 0, 1000, nullptr},
      {"bytes=5-2", 1000, 200, 0, 1000, nullptr},
      {"bytes=-", 1000, 200, 0, 1000, nullptr},
      {"bytes=a-b", 1000, 200, 0, 1000, nullptr},
      {"bytes=+1-2", 1000, 200, 0, 1000, nullptr},
      {"bytes=1", 1000, 200, 0, 1000, nullptr},
      {"bytes 0-99", 1000, 200, 0, 1000, nullptr},
      {"items=0-99", 1000, 200, 0, 1000, nullptr},
      {"bytes=--5", 1000, 200, 0, 1000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.range + "\" of " + std::to_string(c.size));
    const ByteRangeAnswer a = answer_byte_range(c.range, c.size);
    EXPECT_EQ(a.status, c.status);
    // Accept-Ranges: bytes is present on every answer, including 416 and 200.
    EXPECT_EQ(header(a, "Accept-Ranges"), "bytes");
    EXPECT_EQ(header(a, "Content-Range"),
              c.content_range ? std::optional<std::string>(c.content_range) : std::nullopt);
    // Offset and length are not checked for 416 answers, since nothing is sent.
    if (c.status == 416) continue;
    EXPECT_EQ(a.offset, c.offset);
    EXPECT_EQ(a.length, c.length);
    // Content-Length is checked only for partial answers; it must equal the clipped length.
    if (c.status == 206) {
      EXPECT_EQ(header(a, "Content-Length"), std::to_string(c.length));
    }
  }
}

}  // namespace
}  // namespace tessary
