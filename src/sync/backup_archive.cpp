/*
 * Writes a backup ZIP of a library folder with libzip. write_backup_zip opens the archive and adds
 * items.json and collections.json when they exist, then add_media walks media/. Each file goes
 * through zip_add_file, which names the entry relative to the library folder, stores it
 * uncompressed with a fixed 1980 date and counts it in BackupZip. File contents are read only at
 * zip_close, so read failures surface there through io_error. An archive with no entries is
 * written by hand as a bare end record.
 */
#include "sync/backup_archive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "common/percent_decoding.h"
#include "common/zip_error.h"
#include "common/zip_file_source.h"

namespace tessary {
namespace fs = std::filesystem;
namespace {

// The DOS date of 1980-01-01 and the time 00:00:00.
constexpr zip_uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;
// With the date above, every entry carries the same timestamp, whatever the file's own
// modification time.
constexpr zip_uint16_t kDosMidnight = 0;

// The path relative to the library folder, made valid UTF-8; e.g. <library>/media/ab/x.png gives
// "media/ab/x.png". Any backslash left in a name also becomes '/'.
std::string entry_name(const fs::path& library_dir, const fs::path& file) {
  std::string name = utf8_lossy(file.lexically_relative(library_dir).generic_string());
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// The files directly in a folder first, then its sub-folders, the last listed first.
Result<void> add_media(BackupZip& backup) {
  // An explicit stack replaces recursion: popping from the back gives the depth-first order
  // described above.
  std::vector<fs::path> folders{backup.library_dir / "media"};
  while (!folders.empty()) {
    const fs::path folder = std::move(folders.back());
    folders.pop_back();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A folder that cannot be opened is skipped without an error.
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      // An iteration error ends this folder's listing; files already added stay in the archive.
      if (ec) break;
      std::error_code kind_ec;
      const fs::path path = it->path();
      // is_directory follows links, so a link to a folder is walked as a folder.
      if (fs::is_directory(path, kind_ec)) {
        folders.push_back(path);
      } else if (!kind_ec) {
        // The first file that fails stops the whole walk.
        if (auto added = zip_add_file(backup, path); !added) return added;
      }
    }
  }
  return {};
}

}  // namespace

std::string backup_file_name_at(std::time_t moment) {
  std::tm local{};
  ::localtime_r(&moment, &local);
  // 32 bytes leave room for the 15-character stamp (8 date digits, '-', 6 time digits) and its
  // terminator.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return std::string(kBackupNamePrefix) + stamp + ".zip";
}

std::string backup_file_stamp() {
  return backup_file_name_at(std::time(nullptr));
}

Result<void> zip_add_file(BackupZip& backup, const fs::path& file) {
  // Opening and at once closing only tests that the file is readable now, so such a failure gives
  // errno's text here instead of surfacing later at zip_close.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  ::close(fd);
  zip_source* source = zip_file_source(backup.archive, file, backup.io_error);
  if (!source) return fail(zip_archive_text(backup.archive));
  const std::string name = entry_name(backup.library_dir, file);
  const zip_int64_t index =
      zip_file_add(backup.archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    // After a failed add the archive has not taken the source, so it is freed here.
    zip_source_free(source);
    return fail(zip_archive_text(backup.archive));
  }
  const auto at = static_cast<zip_uint64_t>(index);
  // On this failure the entry stays in the archive, but write_backup_zip then discards the whole
  // archive.
  if (zip_set_file_compression(backup.archive, at, ZIP_CM_STORE, 0) != 0 ||
      zip_file_set_dostime(backup.archive, at, kDosMidnight, kDosDate1980, 0) != 0) {
    return fail(zip_archive_text(backup.archive));
  }
  ++backup.files;
  return {};
}

Result<std::uint64_t> write_backup_zip(const fs::path& library_dir, const fs::path& archive_path) {
  // Creating or truncating the file first makes an unwritable destination fail with the wrapped
  // system text before libzip is involved.
  const int fd = ::open(archive_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(with_cause("无法创建备份文件", std::strerror(errno)));
  ::close(fd);
  int code = 0;
  zip* archive = zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) return fail(zip_code_text(code));
  // io_error is shared with each file source so a read failure during zip_close can be reported.
  BackupZip backup{archive, library_dir, 0, std::make_shared<std::string>()};
  Result<void> added;
  for (const char* json : {"items.json", "collections.json"}) {
    std::error_code ec;
    // A missing JSON file is skipped; an error from exists() counts as missing too.
    if (!fs::exists(library_dir / json, ec)) continue;
    added = zip_add_file(backup, library_dir / json);
    if (!added) break;
  }
  // added starts as success, so media are still added when neither JSON file exists.
  if (added) added = add_media(backup);
  if (!added) {
    zip_discard(archive);
    return fail(std::move(added.error()));
  }
  if (backup.files == 0) {
    // libzip writes no file for an archive without entries: write the lone end record.
    zip_discard(archive);
    static constexpr char kEmptyZip[22] = {'P', 'K', 5, 6};
    const int out = ::open(archive_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return fail(with_cause("无法创建备份文件", std::strerror(errno)));
    const bool written = ::write(out, kEmptyZip, sizeof kEmptyZip) == sizeof kEmptyZip;
    // errno is saved before close, which may overwrite it.
    const int write_errno = errno;
    ::close(out);
    if (!written) return fail(std::strerror(write_errno));
    return backup.files;
  }
  if (zip_close(archive) != 0) {
    // A recorded read failure comes first, since it names the real cause; otherwise libzip's own
    // text is used.
    std::string text = backup.io_error->empty() ? zip_archive_text(archive) : *backup.io_error;
    zip_discard(archive);
    return fail(std::move(text));
  }
  return backup.files;
}

}  // namespace tessary
