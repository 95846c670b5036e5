#pragma once
// The local sync journal, sync-state.json in the library folder: per sync account this device's id
// and, per item, the last record made or accepted here with the fingerprints that tell whether the
// item has changed since.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "common/result.h"
#include "settings/settings.h"
#include "sync/record.h"

namespace tessary {

struct Entry {
  Record record;
  std::optional<std::string> fingerprint;        // none for a tombstone
  std::optional<std::string> media_fingerprint;  // none for a tombstone
  bool media_dirty = false;  // the media of the record still have to be uploaded
  bool operator==(const Entry&) const = default;
};

struct DeviceState {
  std::string device;  // lowercase UUID v4: names devices/<device>.json
  std::map<std::string, Entry> entries;
  bool operator==(const DeviceState&) const = default;
};

struct Journal {
  std::map<std::string, DeviceState> accounts;
  bool operator==(const Journal&) const = default;
};

inline constexpr std::string_view kJournalFileName = "sync-state.json";

// "icloud-drive-v1" for the iCloud provider, else the trimmed address without trailing "/", a line
// feed and the user name as stored.
std::string sync_account_key(const Settings& settings);

// A fresh device id and no entries.
DeviceState new_device_state();

// The compact JSON of the journal.
std::string journal_text(const Journal& journal);

// <library folder>/sync-state.json: an empty journal when the file does not exist; the I/O error's
// text; or "无法读取同步状态：{reader's description}".
Result<Journal> load_journal(const std::filesystem::path& library_dir);

// Writes the journal to `path` through a temporary sibling and a rename; the I/O error's text on
// failure, the old file then unchanged.
Result<void> save_journal(const std::filesystem::path& path, const Journal& journal);

}  // namespace tessary
