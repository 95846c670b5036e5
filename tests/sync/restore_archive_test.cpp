#include "sync/restore_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "backup_fixture.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// A backup of a few hundred kilobytes whose items.json or collections.json unpacks past the cap is
// refused before any of that file is read, and nothing is unpacked.
TEST(UnpackBackup, ALibraryFilePastItsCapIsRefusedUnread) {
  for (const std::string kind : {"items", "collections"}) {
    SCOPED_TRACE(kind);
    TempDir dir("restore-archive");
    const fs::path archive = dir / "backup.zip";
    run_text("python3 '" + backup_fixture_script("oversized_backup_zip.py").string() + "' " + kind +
             " '" + archive.string() + "'");
    ASSERT_LT(fs::file_size(archive), std::uintmax_t{4} << 20);
    auto unpacked = unpack_backup(archive, dir / "unpacked");
    ASSERT_FALSE(unpacked);
    EXPECT_EQ(unpacked.error(), "备份中的资料库文件过大（超过 256 MB）");
    EXPECT_FALSE(fs::exists(dir / "unpacked"));
  }
}

}  // namespace
}  // namespace tessary
