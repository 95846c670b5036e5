/*
 * Checks and unpacks a backup zip. unpack_backup first opens the archive, then reads items.json
 * and, when present, collections.json through the library readers, all before any file is written.
 * Only then does it create the target folder and extract every entry, removing the folder again if
 * extraction fails. Names that are absolute, hold a colon, a backslash or a NUL, or climb out with
 * "..", are refused. Each file is opened with O_EXCL and O_NOFOLLOW, so an existing file or a link
 * at its path makes the write fail.
 */
#include "sync/restore_archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "common/zip_reader.h"
#include "library/item_reader.h"

namespace tessary {
namespace fs = std::filesystem;
namespace {

// A linear search in entry order: the first entry with exactly this name wins. Entries that fail
// to read are skipped rather than ending the search.
std::optional<std::uint64_t> find_entry(const ZipReader& reader, std::string_view name) {
  for (std::uint64_t i = 0; i < reader.entry_count(); ++i) {
    auto entry = reader.entry(i);
    if (entry && entry->name == name) return i;
  }
  return std::nullopt;
}

// The JSON entry as the library reads it; kNotABackup when it cannot be read, kLibraryFileTooLarge
// when it unpacks to more than the cap (no byte of it is read then).
Result<std::string> read_entry(const ZipReader& reader, std::uint64_t index) {
  auto entry = reader.entry(index);
  if (!entry) return fail(std::string(kNotABackup));
  // The declared size is checked before any byte is inflated, so a 300 MB items.json fails here
  // with the size message.
  if (entry->declared_size > kLibraryFileCap) return fail(std::string(kLibraryFileTooLarge));
  if (!reader.check_openable(index)) return fail(std::string(kNotABackup));
  auto text = reader.read_all(index, entry->declared_size);
  if (!text) return fail(std::string(kNotABackup));
  return std::move(*text);
}

Result<void> check_library_files(const ZipReader& reader) {
  const auto items = find_entry(reader, "items.json");
  if (!items) return fail(std::string(kNotABackup));
  auto items_text = read_entry(reader, *items);
  if (!items_text) return fail(std::move(items_text.error()));
  if (!read_items_text(*items_text)) return fail(std::string(kNotABackup));
  // Releases the items text before collections.json is read, so at most one library file, up to
  // 256 MB, is held at a time.
  items_text->clear();
  items_text->shrink_to_fit();
  // collections.json is optional: without it the check rests on items.json alone.
  if (const auto collections = find_entry(reader, "collections.json")) {
    auto text = read_entry(reader, *collections);
    if (!text) return fail(std::move(text.error()));
    if (!read_collections_text(*text)) return fail(std::string(kNotABackup));
  }
  return {};
}

// The entry's path below the folder, or none for a name that is absolute, has a drive prefix, a
// NUL or a backslash, or climbs out with "..".
std::optional<fs::path> safe_relative(std::string_view name) {
  // Refusing every colon covers drive prefixes such as "C:" and also refuses any other name that
  // contains one.
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos) {
    return std::nullopt;
  }
  fs::path relative;
  // Rebuilds the path part by part: "a/./b//c" becomes a/b/c, while "a/../b" is refused outright
  // even though it would stay inside.
  for (const auto& part : fs::path(std::string(name))) {
    if (part == "..") return std::nullopt;
    if (part.empty() || part == ".") continue;
    relative /= part;
  }
  // Names made only of "." and slashes, such as "./", collapse to nothing and are refused.
  if (relative.empty()) return std::nullopt;
  return relative;
}

Result<void> write_entry(const ZipReader& reader, std::uint64_t index, std::uint64_t size,
                         const fs::path& target) {
  std::error_code ec;
  // Parent folders are made here because a file entry may come before its folder entry, or without
  // one.
  fs::create_directories(target.parent_path(), ec);
  if (ec) return fail(ec.message());
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail(std::strerror(errno));
  std::string write_error;
  // Each chunk is written in full, retrying after EINTR and going on after short writes. Returning
  // false on a write error makes the reader stop.
  auto read = reader.read(index, size, [&](std::string_view chunk) {
    while (!chunk.empty()) {
      const ssize_t put = ::write(fd, chunk.data(), chunk.size());
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        write_error = std::strerror(errno);
        return false;
      }
      chunk.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
  });
  // The descriptor is closed on every path. A close error counts only when neither the write nor
  // the read failed, so the first failure is the one given.
  if (::close(fd) != 0 && write_error.empty() && read) write_error = std::strerror(errno);
  if (!write_error.empty()) return fail(std::move(write_error));
  return read;
}

Result<void> extract_all(const ZipReader& reader, const fs::path& folder) {
  std::error_code ec;
  for (std::uint64_t i = 0; i < reader.entry_count(); ++i) {
    auto entry = reader.entry(i);
    if (!entry) return fail(std::move(entry.error()));
    if (entry->is_symlink()) return fail("symbolic link entry: " + entry->name);
    const auto relative = safe_relative(entry->name);
    if (!relative) return fail("unsafe entry name: " + entry->name);
    const fs::path target = folder / *relative;
    // A name ending in '/' is a folder entry; safe_relative drops the trailing slash, so target is
    // the folder itself.
    if (entry->name.ends_with('/')) {
      fs::create_directories(target, ec);
      if (ec) return fail(ec.message());
      continue;
    }
    if (auto written = write_entry(reader, i, entry->declared_size, target); !written) {
      return written;
    }
  }
  return {};
}

}  // namespace

Result<void> unpack_backup(const fs::path& archive, const fs::path& folder) {
  // Opened and closed at once only to report an unreadable archive with errno's text; a failure
  // inside ZipReader::open is reported as a damaged backup instead.
  const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(with_cause("无法打开备份", std::strerror(errno)));
  ::close(fd);
  auto reader = ZipReader::open(archive);
  if (!reader) return fail("备份文件已损坏");
  if (auto checked = check_library_files(*reader); !checked) return checked;
  std::error_code ec;
  // create_directory gives false without an error when the folder already exists, and that fails
  // here too, so nothing is unpacked into an existing folder.
  if (!fs::create_directory(folder, ec)) {
    return fail(with_cause("解压备份失败", ec ? ec.message() : "folder exists"));
  }
  if (auto extracted = extract_all(*reader, folder); !extracted) {
    // Partly extracted files go with the folder; the result of this removal is ignored.
    fs::remove_all(folder, ec);
    return fail(with_cause("解压备份失败", extracted.error()));
  }
  return {};
}

}  // namespace tessary
