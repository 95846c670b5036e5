#include "sync/journal.h"

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "common/unicode_text.h"
#include "library/item_json.h"
#include "library/new_item.h"
#include "library/parallel_parts.h"
#include "sync/journal_cache.h"
#include "sync/media_files.h"
#include "sync/sync_id.h"

namespace tessary {
namespace {

std::int64_t next_time(std::int64_t previous) {
  return previous == std::numeric_limits<std::int64_t>::max() ? previous : previous + 1;
}

bool sync_configured(const Settings& settings) {
  if (!settings.webdavSyncEnabled) return false;
  return settings.syncProvider == "icloud" || !trim_unicode(settings.webdavAddress).empty();
}

// The library folder, open for reading file metadata relative to it.
struct FolderHandle {
  int fd;
  explicit FolderHandle(const std::filesystem::path& dir)
      : fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~FolderHandle() {
    if (fd >= 0) ::close(fd);
  }
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
};

// One item against its entry: unchanged, or what its new record needs, or the error that ends the
// update when the item is reached.
struct ItemScan {
  std::string error;
  bool unchanged = false;
  std::string fingerprint;
  std::string signature;
  std::map<std::string, std::uint64_t> sizes;
};

ItemScan scan_item(const Item& item, const std::map<std::string, Entry>& entries, int folder_fd) {
  ItemScan scan;
  // The sizes come from the same metadata reads as the signature: one read per file.
  auto signature = media_signature_at(item, folder_fd, &scan.sizes);
  if (!signature) {
    scan.error = std::move(signature.error());
    return scan;
  }
  serialize_item(scan.fingerprint, item);
  scan.fingerprint += *signature;
  auto found = entries.find(item.id);
  if (found != entries.end() && found->second.fingerprint == scan.fingerprint) {
    scan.unchanged = true;
    scan.fingerprint.clear();
    scan.sizes.clear();
    return scan;
  }
  scan.signature = std::move(*signature);
  return scan;
}

// Items from this many on are scanned on several threads.
constexpr std::size_t kParallelFrom = 512;

// None when a part failed (out of memory): the caller then scans each item itself.
std::optional<std::vector<ItemScan>> scan_items(const std::vector<Item>& items,
                                                const std::map<std::string, Entry>& entries,
                                                int folder_fd) {
  std::vector<ItemScan> scans(items.size());
  const unsigned parts = items.size() >= kParallelFrom ? large_read_parts() : 1;
  const bool scanned = run_in_parts(parts, [&](unsigned part) {
    const std::size_t begin = items.size() * part / parts;
    const std::size_t end = items.size() * (part + 1) / parts;
    for (std::size_t i = begin; i < end; ++i) {
      if (items[i].status == ItemStatus::Pending || !check_sync_id(items[i].id)) continue;
      scans[i] = scan_item(items[i], entries, folder_fd);
    }
    return true;
  });
  if (!scanned) return std::nullopt;
  return scans;
}

}  // namespace

std::int64_t unix_milliseconds_now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Result<void> update_journal_from_library(const LibraryData& library) {
  return record_library_changes(library, &unix_milliseconds_now);
}

Result<void> record_library_changes(const LibraryData& library, const MillisecondClock& now) {
  if (!sync_configured(library.settings)) return {};
  const std::filesystem::path& dir = library.library_dir;
  auto loaded = take_journal(dir);
  if (!loaded) return fail(loaded.error());
  Journal journal = std::move(*loaded);
  const std::string key = sync_account_key(library.settings);
  auto account = journal.accounts.find(key);
  const bool new_account = account == journal.accounts.end();
  if (new_account) account = journal.accounts.emplace(key, new_device_state()).first;
  auto& entries = account->second.entries;
  bool changed = false;

  const FolderHandle folder(dir);
  // First every item's fingerprint against the journal as loaded, on several threads (the metadata
  // reads dominate); then, in library order, the records of the changed ones.
  std::optional<std::vector<ItemScan>> scans = scan_items(library.items, entries, folder.fd);
  std::unordered_set<std::string_view> recorded;
  for (std::size_t i = 0; i < library.items.size(); ++i) {
    const Item& item = library.items[i];
    if (item.status == ItemStatus::Pending) continue;
    if (auto valid = check_sync_id(item.id); !valid) return valid;
    // An id that occurs twice compares its later item with the record just made.
    ItemScan scan = !scans || recorded.contains(item.id) ? scan_item(item, entries, folder.fd)
                                                         : std::move((*scans)[i]);
    if (!scan.error.empty()) return fail(std::move(scan.error));
    if (scan.unchanged) continue;

    auto found = entries.find(item.id);
    const Entry* old = found == entries.end() ? nullptr : &found->second;
    const std::int64_t base = old ? next_time(old->record.modifiedAt) : 1;
    std::string revision = new_uuid_v4();
    Entry entry;
    if (old && old->record.item && old->media_fingerprint == scan.signature) {
      entry.record.mediaRevision = old->record.mediaRevision;
      entry.media_dirty = old->media_dirty;
    } else {
      entry.record.mediaRevision = revision;
      entry.media_dirty = true;
    }
    entry.record.id = item.id;
    entry.record.revision = std::move(revision);
    entry.record.modifiedAt = std::max(now(), base);
    entry.record.item = item;
    entry.record.files = std::move(scan.sizes);
    entry.fingerprint = std::move(scan.fingerprint);
    entry.media_fingerprint = std::move(scan.signature);
    entries.insert_or_assign(item.id, std::move(entry));
    recorded.insert(item.id);
    changed = true;
  }

  // A library that could not be read at load is no list of what exists: nothing is deleted then.
  if (!library.items_file.unreadable) {
    std::unordered_set<std::string_view> present;
    present.reserve(library.items.size());
    for (const Item& item : library.items) present.insert(item.id);
    for (auto& [id, entry] : entries) {
      if (!entry.record.item || present.contains(id)) continue;
      entry.record.revision = new_uuid_v4();
      entry.record.mediaRevision = new_uuid_v4();
      entry.record.modifiedAt = std::max(now(), next_time(entry.record.modifiedAt));
      entry.record.item.reset();
      entry.record.files.clear();
      entry.fingerprint.reset();
      entry.media_fingerprint.reset();
      entry.media_dirty = false;
      changed = true;
    }
  }

  if (!changed) {
    // A device state made for this call is kept only once something is recorded under it.
    if (new_account) journal.accounts.erase(account);
    keep_journal(dir, std::move(journal));
    return {};
  }
  return save_and_keep_journal(dir, std::move(journal));
}

}  // namespace tessary
