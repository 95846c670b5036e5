#include "library/library_store.h"

namespace tessary {

// The file is written without the lock: no other writer runs (`files_` is held), so the library
// stays as the edit left it, and readers only read it.
Result<void> LibraryStore::save_file(LibraryFile file) {
  Result<void> saved = set_aside_if_unreadable(*lock(), file);
  if (saved) saved = write_library_file(data_.unguarded(), file);
  if (saved) return saved;
  return fail(file == LibraryFile::Items ? items_save_failed(saved.error())
                                         : collections_save_failed(saved.error()));
}

Result<void> LibraryStore::save_change(LibraryChange& change) {
  Result<void> saved;
  if (change.items) saved = save_file(LibraryFile::Items);
  const bool items_written = change.items && saved;
  if (saved && change.collections) saved = save_file(LibraryFile::Collections);
  auto library = lock();
  if (saved) {
    if (change.items) tell_items_saved(*library);
    if (change.after_save) change.after_save(*library);
    return saved;
  }
  if (change.undo) change.undo(*library);
  ++changes_;  // readers may have seen the change
  // items.json already holds the change that collections.json could not follow: write it back.
  if (items_written && write_library_file(*library, LibraryFile::Items)) tell_items_saved(*library);
  return saved;
}

}  // namespace tessary
