#pragma once
// Change tracking: after each save of items.json, every item that changed since the journal last
// saw it becomes a new sync record, and every item gone from the library a deletion record.
#include <cstdint>
#include <functional>

#include "common/result.h"
#include "library/library_data.h"

namespace tessary {

// The current time in Unix milliseconds.
using MillisecondClock = std::function<std::int64_t()>;
std::int64_t unix_milliseconds_now();

// Records the library's changes in sync-state.json. Acts only when `webdavSyncEnabled` is set and a
// provider target is configured; otherwise succeeds at once. When the items file could not be read
// at load (`items_file.unreadable`), the list in memory does not stand for the library, so items
// missing from it are never recorded as deletions. On failure the journal file is unchanged.
Result<void> update_journal_from_library(const LibraryData& library);
// The same with the clock given (tests).
Result<void> record_library_changes(const LibraryData& library, const MillisecondClock& now);

}  // namespace tessary
