#pragma once
// The backup archive: its file name, and a ZIP of items.json, collections.json and every file
// under media/, each entry stored, in large-file mode and dated 1980-01-01.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

struct zip;

namespace tessary {

inline constexpr std::string_view kBackupNamePrefix = "tessary-desktop-backup-";

// "tessary-desktop-backup-YYYYMMDD-HHMMSS.zip" for the moment in the machine's local time zone.
std::string backup_file_name_at(std::time_t moment);
// The same for now.
std::string backup_file_stamp();

// One archive being written, with the file counter and the system's text of a failed file read.
struct BackupZip {
  zip* archive = nullptr;
  std::filesystem::path library_dir;
  std::uint64_t files = 0;
  std::shared_ptr<std::string> io_error;
};

// Adds the file as an entry named by its path below the library folder ("/" between parts, ill-
// formed UTF-8 as U+FFFD) and counts it. The file is checked for reading now and copied when the
// archive is finished. Fails with the file system's text or libzip's.
Result<void> zip_add_file(BackupZip& backup, const std::filesystem::path& file);

// Writes the backup archive of the library folder to `archive_path` (created, or emptied) and gives
// the number of files in it. Errors: "无法创建备份文件：{cause}", the file system's text of a
// library file, or libzip's text.
Result<std::uint64_t> write_backup_zip(const std::filesystem::path& library_dir,
                                       const std::filesystem::path& archive_path);

}  // namespace tessary
