/*
 * Turns an archive into a checked map of kept files in two passes over its entries: the first
 * reads only the central directory, screening names and adding up declared sizes against the
 * limits, and the second inflates each kept entry once, holding note texts in memory up to
 * kHeldNoteBytes. The resulting ArchiveFiles shares the ZipReader, so notes not held and every
 * other file are read from the archive again when take_note_text or copy_to asks for them.
 */
#include "export/archive_files.h"

#include <algorithm>
#include <utility>

#include "common/percent_decoding.h"
#include "export/file_kind.h"
#include "export/note_text.h"
#include "platform/file_system.h"

namespace tessary {
namespace {

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Absolute, drive-prefixed ("C:") or UNC ("\\server") names, and names holding NUL.
bool escapes_archive(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return true;
  if (name.starts_with('/') || name.starts_with('\\')) return true;
  // The "C:" form, checked on the raw name; "\\server" is already caught by the leading backslash
  // above.
  return name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':';
}

}  // namespace

bool may_be_catalog(std::string_view path) {
  // A slash means the file sits in a folder, so only top-level names can pass.
  if (path.find('/') != std::string_view::npos) return false;
  const std::string ext = image_extension(path);
  return ext == "md" || ext == "markdown";
}

ArchiveFiles::ArchiveFiles(std::shared_ptr<const ZipReader> reader, Map files)
    : reader_(std::move(reader)), files_(std::move(files)) {
  for (const auto& [path, file] : files_) {
    // The map is sorted, so the views come out in path order; they point at map keys, whose nodes
    // stay in place while the map lives.
    if (has_image_extension(path)) images_.push_back(path);
  }
}

const ArchiveFile* ArchiveFiles::find(std::string_view path) const {
  const auto found = files_.find(path);
  return found == files_.end() ? nullptr : &found->second;
}

Result<std::string> ArchiveFiles::take_note_text(std::string_view path) {
  const auto found = files_.find(path);
  if (found == files_.end()) return fail(std::string("压缩包里没有这个文件"));
  ArchiveFile& file = found->second;
  if (file.content) {
    // Handed over once: the content is reset, so a second call for the same path reads the entry
    // again from the archive.
    std::string text = std::move(*file.content);
    file.content.reset();
    return text;
  }
  return reader_->read_all(file.index, file.size);
}

Result<void> ArchiveFiles::copy_to(std::string_view path,
                                   const std::filesystem::path& target) const {
  const ArchiveFile* file = find(path);
  if (!file) return fail(std::string("压缩包里没有这个文件"));
  platform::FileSystem& fs = platform::file_system();
  auto created = fs.create(target);
  if (!created) return fail(created.error().reason());
  platform::OpenFile out = std::move(*created);
  platform::CloseOnExit closer(fs, out);
  if (file->content) {
    if (auto written = platform::write_all(fs, out, *file->content); !written) {
      return fail(written.error().reason());
    }
  } else {
    std::string write_failure;
    auto copied = reader_->read(file->index, file->size, [&](std::string_view piece) {
      auto written = platform::write_all(fs, out, piece);
      // Keeping the write's reason lets the failure name it rather than the cancellation text read
      // gives when the sink returns false.
      if (!written) write_failure = written.error().reason();
      return written.has_value();
    });
    if (!copied) return fail(write_failure.empty() ? std::move(copied.error()) : write_failure);
  }
  if (auto closed = fs.close(out); !closed) return fail(closed.error().reason());
  return {};
}

std::optional<std::string> archive_entry_path(std::string_view name) {
  // A trailing separator marks a directory entry.
  if (name.empty() || name.ends_with('/') || name.ends_with('\\')) return std::nullopt;
  if (escapes_archive(name)) return std::nullopt;
  std::string path = utf8_lossy(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  // Checked after the backslash change, so "__MACOSX\x" is dropped too.
  if (path.starts_with("__MACOSX/")) return std::nullopt;
  std::size_t at = 0;
  for (;;) {
    // Tests the first byte of each segment: "a/.git/b" and "../x" are dropped at the segment
    // starting with ".", while "a//b" passes with an empty segment.
    if (path.compare(at, 1, ".") == 0) return std::nullopt;
    const std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return path;
}

Result<ArchiveFiles> read_archive_files(const std::filesystem::path& zip_path) {
  auto opened = ZipReader::open(zip_path);
  if (!opened) return fail(std::move(opened.error()));
  auto reader = std::make_shared<const ZipReader>(std::move(*opened));
  const std::uint64_t count = reader->entry_count();
  if (count > kMaxArchiveEntries) return fail(std::string("压缩包内文件过多"));
  const std::uint64_t inflation_limit = std::min(
      kMaxArchiveBytes, std::max(kFreelyInflatedBytes, kMaxArchiveInflation * reader->file_size()));

  // First the kept entries and their declared sizes, from the central directory alone: an archive
  // that declares too much is refused before any entry is inflated.
  std::vector<std::pair<std::string, ArchiveFile>> kept;
  std::uint64_t total = 0;
  std::uint64_t notes = 0;
  for (std::uint64_t index = 0; index < count; ++index) {
    // Every entry is opened, links and dropped names included, so one encrypted or unsupported
    // entry anywhere fails the whole archive.
    if (auto openable = reader->check_openable(index); !openable) {
      return fail(std::move(openable.error()));
    }
    auto info = reader->entry(index);
    if (!info) return fail(std::move(info.error()));
    if (info->is_symlink()) continue;
    std::optional<std::string> path = archive_entry_path(info->name);
    if (!path) continue;
    // The export's manifest is never taken as a note, so it is not read as one.
    const bool note = has_note_extension(*path) && *path != kManifestPath;
    ArchiveFile file{.index = index, .size = info->declared_size, .note = note};
    // Written as a subtraction because total never exceeds the limit, so the check itself cannot
    // overflow.
    if (file.size > inflation_limit - total) return fail(std::string(kArchiveTooLarge));
    total += file.size;
    if (note) {
      // A large Markdown file at the top is let through here if the archive holds others.
      if (file.size > kMaxNoteBytes && !may_be_catalog(*path)) {
        return fail(std::string(kNoteTooLarge));
      }
      // Duplicate paths each add here, though only the last of them is kept.
      notes += file.size;
      if (notes > kMaxNotesBytes) return fail(std::string(kNotesTooLarge));
    }
    kept.emplace_back(std::move(*path), std::move(file));
  }
  // A Markdown file at the top can be a catalog only beside other files.
  const bool alone = std::all_of(kept.begin(), kept.end(),
                                 [&](const auto& entry) { return entry.first == kept[0].first; });
  const bool large = std::any_of(kept.begin(), kept.end(), [](const auto& entry) {
    return entry.second.note && entry.second.size > kMaxNoteBytes;
  });
  // With no kept entries all_of is true but nothing is large, so this passes; several entries of
  // one same path still count as alone.
  if (alone && large) return fail(std::string(kNoteTooLarge));

  // Then every kept entry read through, none past its declared size, with its checksum checked.
  ArchiveFiles::Map files;
  std::uint64_t held = 0;
  const auto check_only = [](std::string_view) { return true; };
  for (auto& [path, file] : kept) {
    // A later entry of the same path replaces this one: what it held no longer counts.
    if (auto earlier = files.find(path); earlier != files.end() && earlier->second.content) {
      held -= earlier->second.size;
    }
    // A note that would push held past kHeldNoteBytes is only checked, and its content stays empty
    // so take_note_text reads it again.
    if (file.note && held + file.size <= kHeldNoteBytes) {
      auto content = reader->read_all(file.index, file.size);
      if (!content) return fail(std::move(content.error()));
      file.content = std::move(*content);
      held += file.size;
    } else if (auto checked = reader->read(file.index, file.size, check_only); !checked) {
      return fail(std::move(checked.error()));
    }
    // insert_or_assign lets the later duplicate win, matching the subtraction of the earlier one's
    // held size above.
    files.insert_or_assign(std::move(path), std::move(file));
  }
  return ArchiveFiles(std::move(reader), std::move(files));
}

}  // namespace tessary
