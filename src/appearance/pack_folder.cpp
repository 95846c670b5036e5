/*
 * Holds the filesystem steps that every kind of pack folder shares: locating the folder, listing
 * its ids, opening ZIP packs and reading them with a size bound, and installing through a hidden
 * work folder. An install makes the work folder, writes files into it with write_pack_file, then
 * renames it with move_into_place; install_through_work_folder removes the work folder when the
 * install fails. Folder checks use lstat, so a link is never taken for a folder, and removal
 * deletes links without following them.
 */
#include "appearance/pack_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/recorded_app_data_dir.h"
#include "common/ascii.h"
#include "common/unicode_text.h"
#include "common/zip_reader.h"
#include "library/new_item.h"
#include "platform/file_system.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

bool can_open_for_reading(const fs::path& path) {
  // Opening and closing the file at once tests read permission before the ZIP reader tries, so an
  // unreadable file gets its own text.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool is_real_directory(const fs::path& path) {
  struct stat st {};
  // lstat does not follow links, so a link to a folder counts as no folder.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether anything stands at the path: an existing file or folder, or a link, even a broken one.
bool name_taken(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Counts the bytes the entry inflates to, reading at most `limit` + 1 of them and keeping none.
bool inflates_past(const ZipReader& archive, std::uint64_t index, std::uint64_t limit) {
  // Only a count is kept, so memory stays flat whatever the entry inflates to.
  std::uint64_t seen = 0;
  auto read = archive.read(index, limit, [&](std::string_view piece) {
    seen += piece.size();
    return true;
  });
  // The reader fails as soon as one byte more than `limit` comes out, before handing it over.
  return !read && seen == limit;
}

}  // namespace

Result<fs::path> pack_folder_path(const PackFolder& kind) {
  // A variable that is set wins even when empty, and then yields an empty path.
  if (const char* set = std::getenv(std::string(kind.env_var).c_str())) return fs::path(set);
  if (auto recorded = recorded_app_data_dir()) return *recorded / kind.folder_name;
  if (const char* app_data = std::getenv("APPDATA")) {
    // Example: APPDATA=/data and folder_name "skins" give /data/Tessary/skins.
    return fs::path(app_data) / "Tessary" / kind.folder_name;
  }
  return fail(std::string("找不到 APPDATA"));
}

Result<std::string> pack_folder_text(const PackFolder& kind) {
  auto folder = pack_folder_path(kind);
  if (!folder) return fail(std::move(folder.error()));
  return to_valid_utf8(folder->string());
}

std::vector<std::string> pack_folder_ids(const fs::path& folder,
                                         bool (*is_valid_id)(std::string_view id)) {
  std::vector<std::string> ids;
  std::error_code ec;
  fs::directory_iterator listing(folder, ec);
  // A folder that cannot be opened gives an empty list rather than an error.
  if (ec) return ids;
  for (; listing != fs::directory_iterator(); listing.increment(ec)) {
    if (ec) break;
    std::string name = listing->path().filename().string();
    if (!is_valid_utf8(name) || !is_valid_id(name)) continue;
    // A link whose name is a valid id is skipped, even when it points to a folder.
    if (is_real_directory(listing->path())) ids.push_back(std::move(name));
  }
  return ids;
}

Result<ZipReader> open_pack_file(const fs::path& path, std::uint64_t limit,
                                 const PackFileTexts& texts) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // status follows links, so a link to a pack is accepted. A missing target and a status error
  // both give not_a_pack.
  if (ec || !fs::exists(status)) return fail(std::string(texts.not_a_pack));
  // file_size runs only for regular files, and its error also gives too_large. Example: with a 10
  // MiB limit, a file one byte longer fails.
  if (!fs::is_regular_file(status) || fs::file_size(path, ec) > limit || ec) {
    return fail(std::string(texts.too_large));
  }
  if (!can_open_for_reading(path)) return fail(std::string(texts.unreadable));
  auto archive = ZipReader::open(path);
  if (!archive) return fail(std::string(texts.not_a_pack));
  return archive;
}

Result<std::string> read_pack_entry(const ZipReader& archive, std::uint64_t index,
                                    std::uint64_t limit, const PackEntryTexts& texts) {
  auto entry = archive.entry(index);
  if (!entry) return fail(std::string(texts.unreadable));
  // A declared size within the limit caps both the reserve and the read. A read that fails there,
  // for wrong content or a wrong size, falls through to the check below.
  if (entry->declared_size <= limit) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(entry->declared_size));
    auto read = archive.read(index, entry->declared_size, [&](std::string_view piece) {
      bytes.append(piece);
      return true;
    });
    if (read) return bytes;
  }
  // Declared above the limit, or its content differs from what it declares.
  return fail(
      std::string(inflates_past(archive, index, limit) ? texts.too_large : texts.unreadable));
}

Result<void> create_pack_folder(const fs::path& folder, std::string_view failure) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(with_cause(failure, ec.message()));
  return {};
}

std::string install_folder_suffix(std::string_view uuid) {
  std::string digits;
  for (char c : uuid) {
    // Example: "3F2A-01" becomes "3f2a01". Only hyphens are dropped.
    if (c != '-') digits.push_back(ascii_lower(c));
  }
  return digits;
}

Result<void> temp_dir_error(const std::error_code& creation) {
  if (!creation) return {};
  return fail(with_cause("无法创建临时目录", creation.message()));
}

Result<fs::path> make_work_folder(const fs::path& folder) {
  fs::path work = folder / (".install-" + install_folder_suffix(new_uuid_v4()));
  std::error_code ec;
  // create_directory returns false without an error when the path already exists. That case
  // becomes file_exists, so a name collision fails instead of reusing a folder.
  if (!fs::create_directory(work, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
  if (auto created = temp_dir_error(ec); !created) return fail(std::move(created.error()));
  return work;
}

void remove_work_folder(const fs::path& work) {
  // remove_all removes links themselves, never what they point to.
  std::error_code ignored;
  fs::remove_all(work, ignored);
}

Result<void> write_pack_file(const fs::path& path, std::string_view bytes,
                             std::string_view unwritable) {
  // The detail of why write_new_file failed is dropped; only the caller's text is reported.
  if (!platform::write_new_file(platform::file_system(), path, bytes)) {
    return fail(std::string(unwritable));
  }
  return {};
}

Result<void> move_into_place(const fs::path& work, const fs::path& target, std::string_view taken,
                             std::string_view failure) {
  // The lstat check gives the `taken` text. RENAME_NOREPLACE still refuses anything that appears
  // at the target afterwards, and that refusal then reports the failure text with errno.
  if (name_taken(target)) return fail(std::string(taken));
  if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return {};
  }
  return fail(with_cause(failure, std::generic_category().message(errno)));
}

Result<void> remove_pack(const PackFolder& kind, std::string_view id, std::string_view gone,
                         std::string_view failure) {
  auto folder = pack_folder_path(kind);
  if (!folder) return fail(std::move(folder.error()));
  const fs::path pack = *folder / std::string(id);
  // A link named like the id is refused as gone rather than removed.
  if (!is_real_directory(pack)) return fail(std::string(gone));
  // remove_all removes links themselves, never what they point to.
  std::error_code ec;
  fs::remove_all(pack, ec);
  if (ec) return fail(with_cause(failure, ec.message()));
  return {};
}

}  // namespace tessary
