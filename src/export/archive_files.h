#pragma once
// The files of an imported ZIP archive, read within fixed limits and with every entry checked
// before anything is written: entry names screened so that none can name a place outside the
// archive, directories, links, "__MACOSX/" and hidden files left out. Every file is read once to
// check it; the texts that may be notes are held in memory up to a bound and read again past it,
// and every other file is copied straight from the archive when it is used.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/zip_reader.h"

namespace tessary {

// Enough for an export of 100,000 items with four pictures each on average (an export writes a
// note per item, its pictures, and two files at the top). What an entry costs in memory is paid
// for by its central-directory record in the file, so the count bounds no bomb: the byte limits
// below do.
inline constexpr std::uint64_t kMaxArchiveEntries = 500'000;
// What the kept entries may hold in all: an export of 100,000 items with pictures of several MiB
// each. Pictures are copied to disk, never held in memory.
inline constexpr std::uint64_t kMaxArchiveBytes = std::uint64_t{1} << 40;
// Up to this the kept entries may inflate as much as they like; past it, to no more than
// kMaxArchiveInflation times the archive's own size. An export stores its pictures as they are
// and its notes deflated, so it holds little more than its size, while a few megabytes that
// inflate to terabytes are refused before anything is read.
inline constexpr std::uint64_t kFreelyInflatedBytes = std::uint64_t{4} << 30;
inline constexpr std::uint64_t kMaxArchiveInflation = 8;
// The largest note file taken: a post's note is a few kilobytes and a long article a few hundred.
// An export's catalog (13 MiB for 100,000 items), which can only be a file at the top of an
// archive of several files, is passed over unless it turns out to be a note the import takes.
inline constexpr std::uint64_t kMaxNoteBytes = std::uint64_t{8} << 20;
// What all the note files of one archive may hold together: the notes and catalog of an export of
// 100,000 items come to 89 MiB. Every note becomes an item's text, held in memory and written to
// items.json.
inline constexpr std::uint64_t kMaxNotesBytes = std::uint64_t{256} << 20;
// The export's manifest at the top of the archive (33 MiB for 100,000 items): read as no note.
inline constexpr std::string_view kManifestPath = "manifest.json";
// Note texts kept in memory from the check to their use, in all; later ones are read again from
// the archive when they are used.
inline constexpr std::uint64_t kHeldNoteBytes = std::uint64_t{64} << 20;

inline constexpr std::string_view kArchiveTooLarge = "压缩包解压后过大";
inline constexpr std::string_view kNoteTooLarge = "压缩包内有笔记过大";
inline constexpr std::string_view kNotesTooLarge = "压缩包内的笔记合计过大";

struct ArchiveFile {
  std::uint64_t index = 0;             // the entry in the archive
  std::uint64_t size = 0;              // declared and checked uncompressed size
  bool note = false;                   // has a note extension and is not the top manifest.json
  std::optional<std::string> content;  // a note's text, while the held notes are within bounds
};

class ArchiveFiles {
 public:
  using Map = std::map<std::string, ArchiveFile, std::less<>>;  // byte-wise path order

  ArchiveFiles() = default;
  ArchiveFiles(std::shared_ptr<const ZipReader> reader, Map files);
  // Moved, never copied: the image list points into the map.
  ArchiveFiles(ArchiveFiles&&) = default;
  ArchiveFiles& operator=(ArchiveFiles&&) = default;
  ArchiveFiles(const ArchiveFiles&) = delete;
  ArchiveFiles& operator=(const ArchiveFiles&) = delete;

  const Map& files() const { return files_; }
  std::size_t size() const { return files_.size(); }
  bool contains(std::string_view path) const { return files_.find(path) != files_.end(); }
  const ArchiveFile* find(std::string_view path) const;
  // The paths with an image extension, in path order: the images of a folder, at any depth, are
  // one run of it.
  std::span<const std::string_view> image_paths() const { return images_; }

  // The bytes of the note file at `path`: its held text, handed over (the file holds it no longer),
  // or read again from the archive. Libzip's text when the archive can no longer be read.
  Result<std::string> take_note_text(std::string_view path);

  // Writes the file's bytes to `target`, creating it or replacing its content.
  Result<void> copy_to(std::string_view path, const std::filesystem::path& target) const;

 private:
  std::shared_ptr<const ZipReader> reader_;
  Map files_;
  std::vector<std::string_view> images_;  // keys of files_
};

// Whether a note file over kMaxNoteBytes may still be in the archive: a Markdown file at the top,
// which the import passes over when the archive holds other files, unless the export wrote it as a
// note (the catalog is such a file). One that alone makes up its archive is refused; one that is
// taken is refused when it is read.
bool may_be_catalog(std::string_view path);

// The path an entry name is kept under ("\" as "/"), or none when the entry is left out: a
// directory, an absolute or drive-prefixed name, "__MACOSX/", or any segment beginning with ".".
std::optional<std::string> archive_entry_path(std::string_view name);

// Reads and checks the archive, every kept entry read through once and no entry past its declared
// size. Failures, each before any entry is read when it is the declared sizes that fail:
// "无法打开文件：{cause}", "不是有效的 zip 压缩包", "压缩包内文件过多" (over kMaxArchiveEntries
// entries), "压缩包解压后过大" (kept entries declaring over kMaxArchiveBytes in all, or inflating
// past kFreelyInflatedBytes and kMaxArchiveInflation times the archive's size),
// "压缩包内有笔记过大" (a note over kMaxNoteBytes), "压缩包内的笔记合计过大" (notes over
// kMaxNotesBytes in all), and libzip's text for an entry that cannot be opened or read (bad data,
// checksum, a size other than declared).
Result<ArchiveFiles> read_archive_files(const std::filesystem::path& zip_path);

}  // namespace tessary
