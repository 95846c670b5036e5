/*
 * Loads and saves the library folder's JSON files. load_library reads items, settings and
 * collections, falls back to defaults for any file that fails, sets unreadable files aside, then
 * corrects the data and saves where that changed it. Each save first moves an unreadable file
 * aside, so it is never overwritten unseen, then writes the new file. A successful items save also
 * runs the registered hook.
 */
#include "library/library_files.h"

#include <simdjson.h>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_set>

#include <fmt/format.h>

#include "library/file_io.h"
#include "library/item_json.h"
#include "library/item_reader.h"
#include "library/media_dir.h"
#include "library/path_text.h"
#include "library/settings_migration.h"
#include "platform/atomic_file.h"
#include "settings/settings_file.h"

namespace tessary {
namespace {

// The error text given to every item still pending when the library loads.
constexpr std::string_view kInterrupted = "采集被中断，可重试";

std::filesystem::path items_path(const LibraryData& library) {
  return library.library_dir / "items.json";
}
std::filesystem::path collections_path(const LibraryData& library) {
  return library.library_dir / "collections.json";
}

// The file's bytes stay as the items' saved texts (see ItemTextCache), so the read is made from
// the shared copy they are kept in, before anything changes an item.
void load_items(LibraryData& library) {
  // An outer failure marks the file unreadable. An empty inner value leaves the items empty with
  // the file still counted as readable.
  auto bytes = read_whole_file(items_path(library), simdjson::SIMDJSON_PADDING);
  if (!bytes) {
    library.items_file.unreadable = true;
    return;
  }
  if (!*bytes) return;
  // The text is shared and const so that the text cache can keep views into it after this function
  // returns.
  auto text = std::make_shared<const std::string>(std::move(**bytes));
  // simdjson may read up to SIMDJSON_PADDING bytes past the text, so the string's capacity,
  // reserved by the read, is passed as the buffer's extent.
  auto read = read_items_padded(
      simdjson::padded_string_view(text->data(), text->size(), text->capacity()));
  if (!read) {
    library.items_file.unreadable = true;
    return;
  }
  library.items = std::move(read->items);
  // With no spans, nothing is offered, and the first save writes every item afresh.
  if (!read->spans.empty())
    library.item_texts.keep_loaded(std::move(text), library.items, read->spans);
}

void load_collections(LibraryData& library) {
  // The defaults are set first, so a missing or unreadable file leaves them in place.
  library.collections = default_collections();
  auto bytes = read_whole_file(collections_path(library));
  if (!bytes) {
    library.collections_file.unreadable = true;
    return;
  }
  if (!*bytes) return;
  auto collections = read_collections_text(**bytes);
  if (!collections) {
    library.collections_file.unreadable = true;
    return;
  }
  library.collections = std::move(*collections);
}

// Keeps the first item of every non-empty link; later ones go, with their media folders unless an
// item that stays has the same id. Gives whether anything was removed.
bool remove_duplicate_links(LibraryData& library) {
  // The views point into the items' own urls, which stay put until the list is rebuilt at the end.
  // For urls A, B, A, only the third is marked.
  std::unordered_set<std::string_view> links;
  links.reserve(library.items.size());
  std::vector<bool> duplicate(library.items.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < library.items.size(); ++i) {
    const Item& item = library.items[i];
    if (item.url.empty()) continue;
    if (!links.insert(item.url).second) duplicate[i] = any = true;
  }
  if (!any) return false;
  // A dropped duplicate may share its id with an item that stays, and deleting its media folder
  // would take that item's media too.
  std::unordered_set<std::string_view> kept_ids;
  for (std::size_t i = 0; i < library.items.size(); ++i) {
    if (!duplicate[i]) kept_ids.insert(library.items[i].id);
  }
  for (std::size_t i = 0; i < library.items.size(); ++i) {
    if (!duplicate[i] || kept_ids.contains(library.items[i].id)) continue;
    if (auto dir = item_media_dir(library.library_dir, library.items[i].id)) {
      std::error_code ignored;
      std::filesystem::remove_all(*dir, ignored);
    }
  }
  // The list is rebuilt rather than erased from, which keeps the file order of the remaining
  // items.
  std::vector<Item> kept;
  kept.reserve(library.items.size());
  for (std::size_t i = 0; i < library.items.size(); ++i) {
    if (!duplicate[i]) kept.push_back(std::move(library.items[i]));
  }
  library.items = std::move(kept);
  return true;
}

Result<void> set_aside_if_unreadable(FileLoad& load, const std::filesystem::path& file) {
  // This succeeds without acting when the file was readable or has already moved, so repeated
  // saves move it at most once.
  if (!load.unreadable || load.set_aside) return {};
  auto aside = set_file_aside(file);
  if (!aside) return fail(std::move(aside.error()));
  load.set_aside = true;
  load.kept_as = std::move(*aside);
  return {};
}

// The JSON files of the library folder, each with how it fared at load.
constexpr std::pair<FileLoad LibraryData::*, std::string_view> kLoadedFiles[] = {
    {&LibraryData::items_file, "items.json"},
    {&LibraryData::collections_file, "collections.json"},
    {&LibraryData::settings_file, "settings.json"},
};

// At load, an unreadable file goes aside at once, so that the user can be told where it is.
void set_aside_at_load(FileLoad& load, const std::filesystem::path& file) {
  // The error is recorded, not returned, because loading never fails. set_aside stays false, so
  // the next save tries again.
  if (auto moved = set_aside_if_unreadable(load, file); !moved)
    load.set_aside_error = moved.error();
}

std::string unreadable_file_notice(const FileLoad& load, std::string_view name) {
  // The notice names the file's new name when the move succeeded, and otherwise gives the move's
  // error as the cause.
  if (load.kept_as) {
    return fmt::format("无法读取 {}，原文件已另存为 {}", name, path_text(load.kept_as->filename()));
  }
  return with_cause(fmt::format("无法读取 {}，也无法把它移到一旁", name), load.set_aside_error);
}

}  // namespace

std::string items_save_failed(std::string_view cause) {
  return with_cause("无法保存收藏", cause);
}
std::string collections_save_failed(std::string_view cause) {
  return with_cause("无法保存文件夹和标签", cause);
}

LibraryData load_library(const std::filesystem::path& library_dir) {
  LibraryData library;
  library.library_dir = library_dir;
  {
    std::error_code ignored;
    // A failure to create media/ is ignored and does not stop the load.
    std::filesystem::create_directories(media_root(library_dir), ignored);
  }
  // What a write stopped half way left behind.
  platform::remove_stale_temporaries(library_dir,
                                     {"items.json", "collections.json", "settings.json"});
  // All three files are read before any is set aside, and the moves happen before the saves below.
  // A failed move is therefore recorded in set_aside_error instead of being lost in a save whose
  // result is discarded.
  load_items(library);
  library.settings = load_settings_file(library_dir, &library.settings_file.unreadable);
  load_collections(library);
  for (const auto& [load, name] : kLoadedFiles)
    set_aside_at_load(library.*load, library_dir / name);
  // The results are ignored because the corrected data is already in memory, and a failed write
  // leaves the old file on disk.
  if (migrate_settings(library.settings)) (void)save_library_settings(library);
  if (remove_duplicate_links(library)) (void)save_items(library);
  // This runs after the saves above, so pending items turned failed are written only by a later
  // save.
  for (Item& item : library.items) {
    if (item.status != ItemStatus::Pending) continue;
    item.status = ItemStatus::Failed;
    item.error = std::string(kInterrupted);
  }
  auto& folders = library.collections.folders;
  // A missing default folder is put first in memory only, and collections.json is not rewritten
  // here.
  if (std::find(folders.begin(), folders.end(), kDefaultCollection) == folders.end()) {
    folders.insert(folders.begin(), default_collection());
  }
  return library;
}

namespace {
// A function-local static holds the hook. It stays empty until set, and until then
// tell_items_saved does nothing.
ItemsSavedHook& items_saved_hook() {
  static ItemsSavedHook hook;
  return hook;
}
}  // namespace

void set_items_saved_hook(ItemsSavedHook hook) {
  items_saved_hook() = std::move(hook);
}

Result<void> set_aside_if_unreadable(LibraryData& library, LibraryFile file) {
  // Any value other than Items falls through to collections.json.
  if (file == LibraryFile::Items) return set_aside_if_unreadable(library.items_file, items_path(library));
  return set_aside_if_unreadable(library.collections_file, collections_path(library));
}

Result<void> write_library_file(LibraryData& library, LibraryFile file) {
  if (file == LibraryFile::Items)
    return replace_file(items_path(library), [&library](const platform::PieceSink& put) {
      library.item_texts.write(library.items, put);
    });
  return replace_file(collections_path(library), collections_pretty_text(library.collections));
}

void tell_items_saved(const LibraryData& library) {
  if (const ItemsSavedHook& hook = items_saved_hook()) {
    // A failure of the hook is only logged, and the save itself still counts as successful.
    if (auto journal = hook(library); !journal) {
      std::fprintf(stderr, "WebDAV: %s\n", journal.error().c_str());
    }
  }
}

Result<void> save_items(LibraryData& library) {
  // Each step runs only if the one before succeeded, so the hook never runs after a failed move or
  // write.
  Result<void> written = set_aside_if_unreadable(library, LibraryFile::Items);
  if (written) written = write_library_file(library, LibraryFile::Items);
  if (written) tell_items_saved(library);
  return written;
}

Result<void> save_library_settings(LibraryData& library) {
  const std::filesystem::path path = settings_file_path(library.library_dir);
  // A failure to move the file aside is returned before anything is written over it.
  if (auto r = set_aside_if_unreadable(library.settings_file, path); !r) return r;
  return write_settings_file(library.library_dir, library.settings);
}

std::vector<std::string> unreadable_file_notices(const LibraryData& library) {
  std::vector<std::string> notices;
  for (const auto& [load, name] : kLoadedFiles) {
    // There is one notice per unreadable file, in the order items, collections, settings.
    if ((library.*load).unreadable) notices.push_back(unreadable_file_notice(library.*load, name));
  }
  return notices;
}

Result<void> save_collections(LibraryData& library) {
  // This follows the same steps as save_items but calls no hook afterwards.
  Result<void> written = set_aside_if_unreadable(library, LibraryFile::Collections);
  if (written) written = write_library_file(library, LibraryFile::Collections);
  return written;
}

}  // namespace tessary
