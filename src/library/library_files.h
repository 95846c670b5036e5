#pragma once
// The library folder on disk: items.json, collections.json, settings.json and media/.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/library_data.h"

namespace tessary {

// Loads the whole library. Never fails: whatever cannot be read takes its default and is moved
// aside (see FileLoad). Removes temporary files that a stopped write left, creates media/,
// migrates old settings values (rewriting settings.json only then), removes later duplicates of a
// link (saving items.json when there were any), turns pending items into failed ones and puts
// "收件箱" first among the folders.
LibraryData load_library(const std::filesystem::path& library_dir);

// What runs after every save of items.json, while `library_store` is held: the sync journal's
// update, registered by the shell at start-up (none before). Its failure goes to standard error as
// "WebDAV: {error}".
using ItemsSavedHook = std::function<Result<void>(const LibraryData&)>;
void set_items_saved_hook(ItemsSavedHook hook);

// Writes items.json (pretty form) through items.json.tmp and a rename, then, once written, updates
// the sync journal (whose failure goes to standard error as "WebDAV: {error}"). An items.json that
// could not be read at load is moved aside first. Gives the write's failure as a cause text; the
// list in memory is left as it is (the library store takes a refused change back). Call while
// holding `library_store`.
Result<void> save_items(LibraryData& library);

// Writes collections.json (pretty form) through collections.json.tmp and a rename, moving an
// unreadable collections.json aside first. Call while holding `library_store`.
Result<void> save_collections(LibraryData& library);

// The steps of those saves, for the library store, which lets go of `library_store` while a file
// is written:
enum class LibraryFile { Items, Collections };
// moving the file aside when it could not be read at load (under the lock);
Result<void> set_aside_if_unreadable(LibraryData& library, LibraryFile file);
// writing it through the atomic writer (with every other writer of the library kept out; readers
// may hold the lock meanwhile: only the item text cache changes, and no reader uses it);
Result<void> write_library_file(LibraryData& library, LibraryFile file);
// and, after items.json, the sync journal's update (under the lock).
void tell_items_saved(const LibraryData& library);

// Writes settings.json, moving an unreadable settings.json aside first; gives the write's failure
// ("{path}: {reason}"). Call while holding `library_store`.
Result<void> save_library_settings(LibraryData& library);

// One "notice" for each library file that could not be read at load: which file, and where it was
// kept aside ("无法读取 items.json，原文件已另存为 items.unreadable-20250101-120000.json"), or why
// it could not be moved.
std::vector<std::string> unreadable_file_notices(const LibraryData& library);

// The sentences a failed save is reported with: "无法保存收藏：{cause}" and
// "无法保存文件夹和标签：{cause}".
std::string items_save_failed(std::string_view cause);
std::string collections_save_failed(std::string_view cause);

}  // namespace tessary
