#include "library/library_store.h"

#include "library/library_files.h"

namespace tessary {

Result<void> LibraryStore::save_change(LibraryData& library, LibraryChange& change) {
  bool items_written = false;
  Result<void> saved;
  if (change.items) {
    saved = save_items(library);
    if (saved) {
      items_written = true;
    } else {
      saved = fail(items_save_failed(saved.error()));
    }
  }
  if (saved && change.collections) {
    saved = save_collections(library);
    if (!saved) saved = fail(collections_save_failed(saved.error()));
  }
  if (saved) {
    if (change.after_save) change.after_save(library);
    return saved;
  }
  if (change.undo) change.undo(library);
  // items.json already holds the change that collections.json could not follow: write it back.
  if (items_written) (void)save_items(library);
  return saved;
}

}  // namespace tessary
