#include "export/markdown_import.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>

#include "common/regex.h"
#include "common/unicode_text.h"
#include "export/file_kind.h"
#include "export/note_images.h"
#include "export/note_text.h"
#include "export/note_title.h"
#include "library/library_store.h"
#include "library/media_dir.h"

namespace tessary {
namespace {

constexpr std::string_view kNothingToImport = "压缩包里没有可导入的 Markdown、文本或图片";

// The title of the images at the top of the archive: the archive's own name without its
// extension.
std::string top_images_title(const std::filesystem::path& zip_path) {
  const std::string name = zip_path.filename().string();
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  if (stem.empty() || !is_valid_utf8(stem)) return "导入的图片";
  return stem;
}

// Removes the media folders written for items that never enter the library.
void remove_media_dirs(const std::filesystem::path& library_dir,
                       const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    if (auto folder = item_media_dir(library_dir, id)) {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    }
  }
}

void remove_media_folders(const std::filesystem::path& library_dir,
                          const std::vector<Item>& items) {
  std::vector<std::string> ids;
  for (const Item& item : items) ids.push_back(item.id);
  remove_media_dirs(library_dir, ids);
}

}  // namespace

Result<MarkdownImport> read_markdown_archive(const std::filesystem::path& zip_path,
                                             const std::filesystem::path& library_dir,
                                             ImportedKeys keys) {
  auto files = read_archive_files(zip_path);
  if (!files) return fail(std::move(files.error()));
  const std::optional<Regex> link_pattern = Regex::compile(kImageLinkPattern);
  const std::optional<Regex> image_only_line = Regex::compile(kImageOnlyLinePattern);
  if (!link_pattern || !image_only_line) return fail(std::string(kNothingToImport));

  MarkdownImport out;
  std::set<std::string, std::less<>> used_images;
  for (const auto& [path, file] : files->files()) {
    if (!file.note) continue;
    // Each note's text is handed from the archive to the note and then to its item: one copy of
    // it is in memory at a time.
    auto content = files->take_note_text(path);
    if (!content) {
      // The archive changed since it was checked.
      remove_media_folders(library_dir, out.items);
      return fail(std::move(content.error()));
    }
    std::optional<ImportedNote> note = parse_note_file(path, std::move(*content));
    if (!note || !note_is_kept(*note, *files)) continue;
    if (file.size > kMaxNoteBytes) {
      // A large file at the top that was let through as a catalog, written as an exported note.
      remove_media_folders(library_dir, out.items);
      return fail(std::string(kNoteTooLarge));
    }
    const std::string_view folder = parent_folder(path);
    const std::vector<std::string> images = note_images(*link_pattern, note->body, folder, *files);
    used_images.insert(images.begin(), images.end());
    std::string title = imported_note_title(*note);
    std::string text = imported_note_text(*image_only_line, std::move(note->body), title);
    if (auto item = build_imported_item(*note, std::move(title), std::move(text), images, keys,
                                        library_dir, *files, out.summary)) {
      out.items.push_back(std::move(*item));
    }
  }

  std::map<std::string, std::vector<std::string>> groups;  // folder → unused images
  for (const auto& [path, file] : files->files()) {
    if (has_image_extension(path) && !used_images.contains(path)) {
      groups[std::string(parent_folder(path))].push_back(path);
    }
  }
  for (const auto& [folder, images] : groups) {
    const ImportedNote empty;
    std::string title =
        folder.empty() ? top_images_title(zip_path) : std::string(file_name(folder));
    if (auto item = build_imported_item(empty, std::move(title), std::string(), images, keys,
                                        library_dir, *files, out.summary)) {
      out.items.push_back(std::move(*item));
    }
  }

  if (out.items.empty() && out.summary.skippedDuplicates == 0) {
    return fail(std::string(kNothingToImport));
  }
  return out;
}

Result<ImportSummary> import_markdown(LibraryStore& store, const std::filesystem::path& zip_path) {
  // One import at a time: the duplicate keys are taken before the archive is read and the items
  // merged after it, so two imports of one archive side by side would both add its items, two
  // items with one id sharing one media folder.
  static std::mutex one_at_a_time;
  const std::lock_guard<std::mutex> only_import(one_at_a_time);
  // Taken holding the writers' lock alone, so that readers of the library go on meanwhile.
  auto [keys, library_dir] = store.read_saved([](const LibraryData& library) {
    ImportedKeys keys;
    for (const Item& item : library.items) {
      keys.library_ids.insert(lower_case_text(item.id));
      if (!item.url.empty()) keys.urls.insert(item.url);
    }
    return std::pair(std::move(keys), library.library_dir);
  });
  auto read = read_markdown_archive(zip_path, library_dir, std::move(keys));
  if (!read) return fail(std::move(read.error()));

  // The items move into the library under the lock, a moment's work; items.json is then written
  // holding the writers' lock alone, readers answered meanwhile.
  std::vector<std::string> ids;
  ids.reserve(read->items.size());
  for (const Item& item : read->items) ids.push_back(item.id);
  auto saved = store.change([&](LibraryData& library) -> Result<LibraryChange> {
    const std::size_t items_before = library.items.size();
    const std::size_t folders_before = library.collections.folders.size();
    library.items.reserve(items_before + read->items.size());
    for (Item& item : read->items) {
      std::vector<std::string>& folders = library.collections.folders;
      if (std::find(folders.begin(), folders.end(), item.collection) == folders.end()) {
        folders.push_back(item.collection);
      }
      library.items.push_back(std::move(item));
    }
    return LibraryChange{.items = true,
                         .collections = true,
                         .undo =
                             [items_before, folders_before](LibraryData& l) {
                               l.items.resize(items_before);
                               l.collections.folders.resize(folders_before);
                             },
                         .after_save = {},
                         .changed = true,
                         .what = ChangedItems::everything()};
  });
  if (!saved) {
    // The items never entered the library: their media folders go too.
    remove_media_dirs(library_dir, ids);
    return fail(std::move(saved.error()));
  }
  return read->summary;
}

}  // namespace tessary
