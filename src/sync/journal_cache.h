#pragma once
// The journal kept parsed between saves of items.json: sync-state.json holds every item twice, and
// reading it again on each save would cost more than the rest of the save. A kept journal is used
// only while the file is the very file it was read from or written as (same inode, size and
// times); otherwise the file is read again.
#include <filesystem>

#include "common/result.h"
#include "sync/sync_state.h"

namespace tessary {

// The journal of the library folder, taken out of the cache (which is then empty) when it still
// matches the file, else as load_journal reads it.
Result<Journal> take_journal(const std::filesystem::path& library_dir);

// Puts back a journal that equals the file's content (nothing was changed).
void keep_journal(const std::filesystem::path& library_dir, Journal journal);

// save_journal to <library folder>/sync-state.json, keeping the journal when it was written.
Result<void> save_and_keep_journal(const std::filesystem::path& library_dir, Journal journal);

}  // namespace tessary
