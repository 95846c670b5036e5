// The small text functions of the note formats.
#include "export/note_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

// The result is wrapped in double quotes. Only backslash, double quote, \n, \r and \t are escaped,
// so a colon or "#" inside stays as it is.
TEST(YamlQuote, EscapesOnlyWhatTheScalarNeeds) {
  const TextCase cases[] = {
      {"Hello", "\"Hello\""},
      {"", "\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"l1\nl2\r\n\tx", "\"l1\\nl2\\r\\n\\tx\""},
      // The backslash goes first, so the escapes added later are not doubled.
      {"\\\n", "\"\\\\\\n\""},
      // U+2028 becomes a space; U+2029 and other control characters stay.
      {"a\u2028b\u2029c\x01", "\"a b\u2029c\x01\""},
      {"年度: #tag", "\"年度: #tag\""},
  };
  for (const auto& c : cases) EXPECT_EQ(yaml_quote(c.input), c.expected) << c.input;
}

// The extension is the text after the last dot of the file name, lower-cased (É becomes é). No
// dot, or only a leading dot, gives "jpg", and so does an ill-formed extension. A trailing dot
// gives "". A dot in a folder name does not count.
TEST(ImageExtension, LowerCaseExtensionOfTheFileName) {
  const TextCase cases[] = {
      {"media/x/photo.JPEG", "jpeg"}, {"media/x/photo", "jpg"},
      {"media/x/photo.", ""},         {"media/x/.hidden", "jpg"},
      {"media/x/.hidden.PNG", "png"}, {"media/x/archive.tar.GZ", "gz"},
      {"media/dir.d/photo", "jpg"},   {std::string("media/x/photo.\xFF\xFE"), "jpg"},
      {"media/x/photo.ÉPS", "éps"},
  };
  for (const auto& c : cases) EXPECT_EQ(image_extension(c.input), c.expected) << c.input;
}

// Spaces, tabs, newlines and U+3000 are trimmed. A title left blank is given the fixed untitled
// name.
TEST(DisplayTitle, TrimsOrNamesTheUntitled) {
  const TextCase cases[] = {
      {"  Hello \n", "Hello"},
      {"", "未命名收藏"},
      {" \t\u3000 ", "未命名收藏"},
      {"a [b] c", "a [b] c"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_title(c.input), c.expected) << c.input;
}

// Fractions are cut toward the earlier second, not toward zero. For example,
// 1969-12-31T23:59:59.5Z is 0.5 seconds before 1970, yet it gives 23:59:59, not
// 1970-01-01T00:00:00. An offset is turned into UTC: 01:30 at +08:00 is 17:30 the day before.
TEST(FormatRfc3339, WholeSecondsInUtcCutNotRounded) {
  const TextCase cases[] = {
      {"2025-03-04T23:30:00.5+00:00", "2025-03-04T23:30:00Z"},
      {"2025-03-04T05:06:07.999999999Z", "2025-03-04T05:06:07Z"},
      {"2025-03-05T01:30:00+08:00", "2025-03-04T17:30:00Z"},
      {"1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59Z"},
      {"1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    auto t = parse_rfc3339(c.input);
    ASSERT_TRUE(t) << c.input;
    EXPECT_EQ(format_rfc3339(*t), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace tessary
