/*
 * Keeps one parsed journal in a process-wide slot, stamped with the stat identity of the file it
 * matches. take_journal empties the slot and reuses the journal only when the file's identity is
 * unchanged; otherwise it reads the file again. keep_journal and save_and_keep_journal refill the
 * slot, replacing whatever another folder held.
 */
#include "sync/journal_cache.h"

#include <sys/stat.h>
#include <mutex>
#include <optional>

namespace tessary {
namespace {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const auto ns = [](const struct timespec& t) {
    // Seconds and nanoseconds folded into one count: 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

struct Kept {
  std::filesystem::path path;
  FileIdentity identity;
  Journal journal;
};

std::mutex kept_mutex;
std::optional<Kept> kept;

std::filesystem::path journal_path(const std::filesystem::path& library_dir) {
  return library_dir / kJournalFileName;
}

}  // namespace

Result<Journal> take_journal(const std::filesystem::path& library_dir) {
  const auto path = journal_path(library_dir);
  {
    std::lock_guard lock(kept_mutex);
    if (kept && kept->path == path) {
      std::optional<Kept> taken = std::move(kept);
      // The slot is emptied even when the file no longer matches, so a stale journal is not
      // offered a second time.
      kept.reset();
      if (identity_of(path) == taken->identity) return std::move(taken->journal);
    }
  }
  return load_journal(library_dir);
}

void keep_journal(const std::filesystem::path& library_dir, Journal journal) {
  const auto path = journal_path(library_dir);
  const auto identity = identity_of(path);
  // A file that cannot be stat'd, such as one not yet written, leaves the slot as it was.
  if (!identity) return;
  std::lock_guard lock(kept_mutex);
  kept = Kept{path, *identity, std::move(journal)};
}

Result<void> save_and_keep_journal(const std::filesystem::path& library_dir, Journal journal) {
  if (auto saved = save_journal(journal_path(library_dir), journal); !saved) return saved;
  keep_journal(library_dir, std::move(journal));
  return {};
}

}  // namespace tessary
