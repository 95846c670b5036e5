// The platform's whole-file reads, on the real file system and one that fails on purpose.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/fake/faulty_file_system.h"
#include "platform/file_system.h"
#include "platform/whole_file.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary::platform {
namespace {

namespace fs = std::filesystem;

TEST(WholeFile, GivesTheBytesWithPaddingNoneWhenMissingAndNamesTheFileOnFailure) {
  const TempDir dir("tessary-whole-file");
  // A 70000-byte pattern that includes zero bytes, so embedded NULs and every byte position are
  // compared.
  std::string bytes(70000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  write_file_text(dir / "f", bytes);

  auto read = read_whole_file(dir / "f", 64);
  ASSERT_TRUE(read) << read.error().text();
  ASSERT_TRUE(*read);
  EXPECT_TRUE(**read == bytes);
  // The padding of 64 is spare capacity beyond the file's bytes, not extra content.
  EXPECT_GE((*read)->capacity(), bytes.size() + 64);

  // A missing file is a success holding no bytes, not an error.
  auto missing = read_whole_file(dir / "none");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);

  auto folder = read_whole_file(dir.path());
  ASSERT_FALSE(folder);
  // A folder fails with an error naming its path followed by the EISDIR text.
  EXPECT_EQ(folder.error().text(), dir.path().string() + ": " + std::strerror(EISDIR));

  FaultyFileSystem files;
  // ReadAt is made to fail with EIO while the scope below puts this file system in use.
  files.fail(FileOperation::ReadAt, EIO);
  {
    ScopedFileSystem scope(files);
    auto failed = read_whole_file(dir / "f");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), (dir / "f").string() + ": " + std::strerror(EIO));
  }
  // No file is left open after the failed read.
  EXPECT_EQ(files.open_files(), 0u);
}

TEST(WholeFile, TheFileSystemInUseIsRestoredWhenTheScopeEnds) {
  // Nested scopes each restore the file system that was in use when they began.
  FileSystem& real = file_system();
  FaultyFileSystem outer;
  FaultyFileSystem inner;
  {
    ScopedFileSystem first(outer);
    EXPECT_EQ(&file_system(), &outer);
    {
      ScopedFileSystem second(inner);
      EXPECT_EQ(&file_system(), &inner);
    }
    EXPECT_EQ(&file_system(), &outer);
  }
  EXPECT_EQ(&file_system(), &real);
}

}  // namespace
}  // namespace tessary::platform
