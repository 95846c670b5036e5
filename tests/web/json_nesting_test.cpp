#include "web/json_nesting.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

TEST(JsonNestingTest, CountsBracketsOutsideStringsOnly) {
  struct Case {
    std::string text;
    std::size_t depth;
  } cases[] = {
      {"", 0},
      {"1", 0},
      {"\"text\"", 0},
      {"[]", 1},
      {"[[],[[]],{}]", 3},
      {R"({"a":[1,{"b":{}}],"c":[]})", 4},
      {R"(["[[[{{{"])", 1},
      {R"(["\"[[", "]]"])", 1},  // an escaped quote does not end the string
      {R"(["\\",[[]]])", 3},     // an escaped backslash does not escape the quote after it
      {R"({"\\\"[":[]})", 2},
      {"]]]][", 1},  // not JSON: closing brackets never go below zero
      {"[[[", 3},    // not JSON: unclosed brackets still count
  };
  for (const Case& c : cases) EXPECT_EQ(json_nesting_depth(c.text, 512), c.depth) << c.text;
}

TEST(JsonNestingTest, StopsOncePastTheLimit) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(json_nesting_depth(deep, 512), 513u);
  EXPECT_EQ(json_nesting_depth(deep, 0), 1u);
  const std::string exact = std::string(512, '{') + std::string(512, '}');
  EXPECT_EQ(json_nesting_depth(exact, 512), 512u);
}

}  // namespace
}  // namespace tessary
