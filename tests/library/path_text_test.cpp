#include "library/path_text.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// Each broken character of a file name shows as one U+FFFD; the rest of the path is kept.
TEST(PathTextTest, BrokenBytesShowAsReplacementCharacters) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"/home/用户/Library", "/home/用户/Library"},
      {"/home/caf\xE9/Library", "/home/caf\xEF\xBF\xBD/Library"},
      {"/x/\xE7\x94/y", "/x/\xEF\xBF\xBD/y"},  // a character cut short
      {"/x/\xFF\xFE", "/x/\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(path_text(std::filesystem::path(c.bytes)), c.text);
}

}  // namespace
}  // namespace tessary
