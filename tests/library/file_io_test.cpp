#include <gtest/gtest.h>

#include <filesystem>

#include "library/file_io.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

TEST(FileIo, LargeFilesAreReadWholeWithTheirPadding) {
  const TempDir temp("tessary-file-io");
  const fs::path& dir = temp.path();
  // Sizes around the one from which a file is read in parts, none a multiple of the part count.
  for (std::size_t size : {5ul, (8ul << 20) - 1, (8ul << 20) + 7, (19ul << 20) + 4099}) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
      content[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
    write_file_text(dir / "f", content);
    auto read = read_whole_file(dir / "f", 64);
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(*read);
    EXPECT_TRUE(**read == content) << size;
    EXPECT_GE((*read)->capacity(), size + 64);
  }
  auto missing = read_whole_file(dir / "none");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  EXPECT_FALSE(read_whole_file(dir));
}

}  // namespace
}  // namespace tessary
