#pragma once
// The local sync journal: what the library looked like at the last sync bookkeeping.
#include "common/result.h"
#include "library/library_data.h"

namespace tessary {

// Records the library's changes in the journal after a save of items.json. Acts only when
// `webdavSyncEnabled` is set and sync is configured; otherwise succeeds at once. When the items
// file could not be read at load (`items_file.unreadable`), the list in memory does not stand for
// the library, so items missing from it are never recorded as deletions.
Result<void> update_journal_from_library(const LibraryData& library);

}  // namespace tessary
