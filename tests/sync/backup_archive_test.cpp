/*
 * Tests write_backup_zip and backup_file_name_at on the fixture library: entry count and layout
 * checked by a Python script, libraries with parts missing, an unopenable media file, and the file
 * name's dependence on the time zone.
 */
#include "sync/backup_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "backup_fixture.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// The script's combined output is "OK\n" when the archive matches the library; anything else shows
// up as the failure message.
std::string check_archive(const fs::path& archive, const fs::path& library) {
  return run_text("python3 '" + backup_fixture_script("backup_zip_check.py").string() + "' '" +
                  archive.string() + "' '" + library.string() + "'");
}

TEST(BackupArchive, EntriesAreStoredDatedInLargeFileModeAndInWalkOrder) {
  TempDir dir("backup-archive");
  const fs::path library = dir / "Library";
  make_fixture_library(library);
  // An old file time must not reach the archive.
  const timespec old_times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ::utimensat(AT_FDCWD, (library / "media" / "a" / "x").c_str(), old_times, 0);

  const fs::path archive = dir / "backup.zip";
  // The archive must replace this file, or the check against the library would fail.
  write_file_text(archive, "an older archive of the same name");
  auto count = write_backup_zip(library, archive);
  ASSERT_TRUE(count) << count.error();
  // The five media files are x, 1.jpg, 2.png, 3.png and top.txt; the empty folder adds no entry.
  EXPECT_EQ(*count, 7u);  // two JSON files and five media files
  EXPECT_EQ(check_archive(archive, library), "OK\n");
}

TEST(BackupArchive, MissingPartsLeaveNoTrace) {
  struct Case {
    const char* name;
    bool collections;
    bool media;
    std::uint64_t files;
  };
  // Without collections.json there are 1 JSON file and 5 media files, so 6; without media only the
  // 2 JSON files remain; with both gone items.json alone gives 1.
  for (const Case& c :
       {Case{"without collections", false, true, 6}, Case{"without media", true, false, 2},
        Case{"json only, no collections", false, false, 1}}) {
    SCOPED_TRACE(c.name);
    TempDir dir("backup-archive");
    const fs::path library = dir / "Library";
    make_fixture_library(library);
    if (!c.collections) fs::remove(library / "collections.json");
    if (!c.media) fs::remove_all(library / "media");
    auto count = write_backup_zip(library, dir / "b.zip");
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, c.files);
    EXPECT_EQ(check_archive(dir / "b.zip", library), "OK\n");
  }
}

TEST(BackupArchive, UnopenableMediaFileFailsWithTheSystemText) {
  TempDir dir("backup-archive");
  const fs::path library = dir / "Library";
  make_fixture_library(library);
  // Opening a socket entry fails with ENXIO, and the error must be its system text.
  make_socket_file(library / "media" / "socket");
  auto count = write_backup_zip(library, dir / "b.zip");
  ASSERT_FALSE(count);
  EXPECT_EQ(count.error(), "No such device or address");
}

// The name is local time in the machine's zone.
TEST(BackupArchive, FileNameFollowsTheTimeZone) {
  // TZ is saved so that the loop's changes do not reach later tests.
  const char* before = std::getenv("TZ");
  const std::optional<std::string> kept =
      before ? std::optional<std::string>(before) : std::nullopt;
  const std::time_t moment = 1'704'164'645;  // 2024-01-02 03:04:05 UTC
  // POSIX TZ offsets count west of UTC: CST-8 is eight hours east, so 03:04:05 becomes 11:04:05;
  // EST5 is five hours west, so it becomes 22:04:05 on the day before.
  for (const auto& [zone, name] :
       {std::pair{"UTC0", "tessary-desktop-backup-20240102-030405.zip"},
        std::pair{"CST-8", "tessary-desktop-backup-20240102-110405.zip"},
        std::pair{"EST5", "tessary-desktop-backup-20240101-220405.zip"}}) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    EXPECT_EQ(backup_file_name_at(moment), name) << zone;
    // 42 is "tessary-desktop-backup-" (23), an 8-digit date, "-", a 6-digit time and ".zip" (4).
    EXPECT_EQ(backup_file_name_at(moment).size(), 42u);
  }
  // EXPECT failures do not leave the test early, so TZ is always restored or unset here; tzset
  // makes local time read it again.
  if (kept) {
    ::setenv("TZ", kept->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace tessary
