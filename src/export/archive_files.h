#pragma once
// The files of an imported ZIP archive, read within fixed limits and with every entry checked
// before anything is written: entry names screened so that none can name a place outside the
// archive, directories, links, "__MACOSX/" and hidden files left out. The texts that may be notes
// are held in memory; every other file is read once to check it and copied straight from the
// archive when it is used.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/zip_reader.h"

namespace tessary {

inline constexpr std::uint64_t kMaxArchiveEntries = 20'000;
inline constexpr std::uint64_t kMaxArchiveBytes = std::uint64_t{4} << 30;

struct ArchiveFile {
  std::uint64_t index = 0;             // the entry in the archive
  std::uint64_t size = 0;              // declared and checked uncompressed size
  std::optional<std::string> content;  // held for files with a note extension
};

class ArchiveFiles {
 public:
  using Map = std::map<std::string, ArchiveFile, std::less<>>;  // byte-wise path order

  ArchiveFiles() = default;
  ArchiveFiles(std::shared_ptr<const ZipReader> reader, Map files)
      : reader_(std::move(reader)), files_(std::move(files)) {}

  const Map& files() const { return files_; }
  std::size_t size() const { return files_.size(); }
  bool contains(std::string_view path) const { return files_.find(path) != files_.end(); }
  const ArchiveFile* find(std::string_view path) const;

  // Writes the file's bytes to `target`, creating it or replacing its content.
  Result<void> copy_to(std::string_view path, const std::filesystem::path& target) const;

 private:
  std::shared_ptr<const ZipReader> reader_;
  Map files_;
};

// The path an entry name is kept under ("\" as "/"), or none when the entry is left out: a
// directory, an absolute or drive-prefixed name, "__MACOSX/", or any segment beginning with ".".
std::optional<std::string> archive_entry_path(std::string_view name);

// Reads and checks the archive. Failures: "无法打开文件：{cause}", "不是有效的 zip 压缩包",
// "压缩包内文件过多" (over 20,000 entries), "压缩包解压后过大" (kept entries declaring over 4 GiB),
// and libzip's text for an entry that cannot be opened or read (bad data, checksum, a size other
// than declared).
Result<ArchiveFiles> read_archive_files(const std::filesystem::path& zip_path);

}  // namespace tessary
