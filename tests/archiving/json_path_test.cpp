/*
 * Checks json_path_get, which follows a dot-separated path through a SortedJson and returns a
 * pointer to the value or null, and json_path_text, which turns the value found into non-blank
 * text or nothing.
 */
#include "archiving/json_path.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(JsonPath, GetTable) {
  const SortedJson state = SortedJson::parse(R"({
    "note": {"noteDetailMap": {"b": {"note": 1}, "a": null}},
    "list": [10, 20, 30],
    "": "empty name",
    "z": {"é": {"v": "accent"}, "Z": null, "a": {"v": "ascii"}},
    "n": null
  })");
  struct Case {
    const char* path;
    const char* expected;  // dump of the value, nullptr: none
  };
  // Array steps take plain decimal digits with an optional '+', and only in range; '-', '*',
  // blanks and other characters give nothing. A '*' step takes the object's members in key byte
  // order and skips null ones, so "Z" is passed over and "a" is used before "é".
  const Case cases[] = {
      {"note.noteDetailMap.*.note", "1"},  // "a" comes first but is null
      {"list.+1", "20"},
      {"list.0", "10"},
      {"list.2", "30"},
      {"list.3", nullptr},
      {"list.-1", nullptr},
      {"list.", nullptr},
      {"list.+", nullptr},
      {"list.-", nullptr},
      {"list.1a", nullptr},
      {"list. 1", nullptr},
      {"list.*", nullptr},
      {"list.18446744073709551616", nullptr},
      {"", "\"empty name\""},
      {"z.*.v", "\"ascii\""},  // "a" before "é" in byte order, "Z" null
      {"n", "null"},
      {"n.x", nullptr},
      {"list.0.x", nullptr},
      {"note..x", nullptr},
      {"missing", nullptr},
  };
  for (const auto& c : cases) {
    const SortedJson* got = json_path_get(state, c.path);
    if (!c.expected) {
      EXPECT_EQ(got, nullptr) << c.path;
    } else {
      ASSERT_NE(got, nullptr) << c.path;
      EXPECT_EQ(got->dump(), c.expected) << c.path;
    }
  }
  // The empty path names the member "" and finds nothing when there is none. A '*' over only null
  // members also finds nothing.
  EXPECT_EQ(json_path_get(SortedJson::parse(R"({"a":1})"), ""), nullptr);
  EXPECT_EQ(json_path_get(SortedJson::parse(R"({"a":null})"), "*"), nullptr);
}

// Strings come back untrimmed unless they are empty or blank, U+3000 included. Numbers come back
// as their JSON text. Booleans, objects, arrays, null and missing values give nullopt.
TEST(JsonPath, TextTable) {
  const SortedJson v = SortedJson::parse(
      R"({"padded":"  word  ","spaces":"   ","ideo":"\u3000","n":12,"neg":-3,"f":1.5,"t":true,
          "o":{},"e":"","a":[1],"null":null})");
  struct Case {
    const char* path;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"padded", "  word  "}, {"spaces", std::nullopt},
      {"ideo", std::nullopt}, {"n", "12"},
      {"neg", "-3"},          {"f", "1.5"},
      {"t", std::nullopt},    {"o", std::nullopt},
      {"e", std::nullopt},    {"a", std::nullopt},
      {"null", std::nullopt}, {"none", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(json_path_text(v, c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace tessary
