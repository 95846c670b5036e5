// The library's file reads, writes and setting aside when the file system fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/file_io.h"
#include "platform/fake/faulty_file_system.h"
#include "platform/file_system.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using platform::FaultyFileSystem;
using platform::FileOperation;
using platform::ScopedFileSystem;

// Each test installs its failing file system with ScopedFileSystem around the calls it covers.
struct FileIoFaults : ::testing::Test {
  TempDir temp{"tessary-file-io-faults"};
  const fs::path& dir = temp.path();
  FaultyFileSystem files;

  // The folder's entries, sorted, so a test can check that no stray file is left.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(FileIoFaults, FailuresGiveTheSystemsReasonAlone) {
  // Small and large files: the large ones are read in parts on several threads.
  for (std::size_t size : {10ul, 9ul << 20}) {
    SCOPED_TRACE(size);
    write_file_text(dir / "items.json", std::string(size, '['));
    FaultyFileSystem reads;
    reads.fail(FileOperation::ReadAt, EIO);
    ScopedFileSystem scope(reads);
    auto read = read_whole_file(dir / "items.json");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), std::strerror(EIO));
    EXPECT_EQ(reads.open_files(), 0u);
  }

  // A write that runs out of space gives the ENOSPC text. items.json from the loop above is still
  // the only entry, so no temporary file is left behind.
  files.fill_after(3);
  ScopedFileSystem scope(files);
  auto written = replace_file(dir / "items.json", "[1, 2, 3]");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), std::strerror(ENOSPC));
  EXPECT_EQ(names(), std::vector<std::string>{"items.json"});
}

TEST_F(FileIoFaults, WithoutHardLinksAFileIsSetAsideByRenaming) {
  write_file_text(dir / "items.json", "not json");
  // With hard links refused, the file is renamed instead. One entry remains, named
  // items.unreadable-….json, and it holds the old content.
  files.fail(FileOperation::Link, EPERM);
  {
    ScopedFileSystem scope(files);
    ASSERT_TRUE(set_file_aside(dir / "items.json"));
  }
  const std::vector<std::string> left = names();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with("items.unreadable-") && left[0].ends_with(".json")) << left[0];
  EXPECT_EQ(read_file_text(dir / left[0]), "not json");
}

TEST_F(FileIoFaults, ASetAsideThatCannotRemoveTheFileSaysWhy) {
  write_file_text(dir / "items.json", "not json");
  // When removing fails, set_file_aside reports the EACCES text and items.json stays in place.
  files.fail(FileOperation::Remove, EACCES);
  ScopedFileSystem scope(files);
  auto aside = set_file_aside(dir / "items.json");
  ASSERT_FALSE(aside);
  EXPECT_EQ(aside.error(), std::strerror(EACCES));
  EXPECT_TRUE(fs::exists(dir / "items.json"));
}

}  // namespace
}  // namespace tessary
