#include "sync/journal.h"

namespace tessary {

// The sync engine is not built yet, so there is no journal to keep: this is the answer it gives
// whenever sync is not configured.
Result<void> update_journal_from_library(const LibraryData&) {
  return {};
}

}  // namespace tessary
