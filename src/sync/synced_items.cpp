/*
 * Serializes the library's items and replaces items.json through a temporary sibling, first moving
 * aside an items.json that failed to load.
 */
#include "sync/synced_items.h"

#include "library/file_io.h"
#include "library/item_json.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"

namespace tessary {

std::string synced_items_text(std::span<const Item> items) {
  std::string text;
  text.reserve(estimated_size(items) + 2);
  text += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ',';
    serialize_item(text, items[i]);
  }
  text += ']';
  return text;
}

Result<void> write_synced_items(const std::filesystem::path& items_path,
                                std::span<const Item> items) {
  std::filesystem::path sibling = items_path;
  // For items.json the sibling is items.sync-tmp in the same folder as the target.
  sibling.replace_extension("sync-tmp");
  if (auto written = platform::write_file_atomically(sibling, synced_items_text(items)); !written) {
    return fail(written.error().reason());
  }
  platform::FileSystem& files = platform::file_system();
  if (auto renamed = files.rename(sibling, items_path); !renamed) {
    (void)files.remove(sibling);
    return fail(renamed.error().reason());
  }
  if (auto synced = files.sync_folder(items_path.parent_path()); !synced) {
    return fail(synced.error().reason());
  }
  return {};
}

Result<void> write_synced_items(LibraryData& library) {
  const std::filesystem::path path = library.library_dir / "items.json";
  FileLoad& load = library.items_file;
  // The set_aside flag makes this happen once: after the first write, items.json holds the new
  // items and must not be moved away again.
  if (load.unreadable && !load.set_aside) {
    auto aside = set_file_aside(path);
    if (!aside) return fail(std::move(aside.error()));
    load.set_aside = true;
    load.kept_as = std::move(*aside);
  }
  return write_synced_items(path, library.items);
}

}  // namespace tessary
