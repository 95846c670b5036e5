/*
 * Applies a pass's incoming records under the library the caller holds: skipped filters each
 * record, then apply_one swaps its media folder, replaces the item and stores the entry, and
 * afterwards items.json and the journal are written. The media swap log and the changed-items
 * lists grow one record at a time, so after a failure they show the caller how far the work went.
 */
#include "sync/incoming_apply.h"

#include <algorithm>
#include <system_error>

#include "sync/media_files.h"
#include "sync/synced_items.h"

namespace tessary {
namespace {

// True when the library holds an item with this id whose status is Pending; any such item keeps
// the incoming record out.
bool held_pending(const LibraryData& library, const std::string& id) {
  return std::any_of(library.items.begin(), library.items.end(), [&](const Item& item) {
    return item.id == id && item.status == ItemStatus::Pending;
  });
}

// The entry was written again while the pass ran (an edit here): its record must not be replaced.
bool entry_changed_during_pass(const IncomingApply& in, const std::string& id) {
  auto now = in.device_state.entries.find(id);
  auto then = in.pass_entries.find(id);
  const bool in_now = now != in.device_state.entries.end();
  const bool in_then = then != in.pass_entries.end();
  // An entry that appeared or vanished since the pass began counts as changed; when it is present
  // in both, a differing revision means it was written again.
  if (in_now != in_then) return true;
  return in_now && now->second.record.revision != then->second.record.revision;
}

bool skipped(const IncomingApply& in, const std::string& id, const Record& record) {
  if (held_pending(in.library, id)) return true;
  // Kept out when the entry here is at least as new as the incoming record, as record_is_newer
  // judges.
  if (auto entry = in.device_state.entries.find(id);
      entry != in.device_state.entries.end() && !record_is_newer(record, entry->second.record)) {
    return true;
  }
  return entry_changed_during_pass(in, id);
}

Result<void> apply_one(IncomingApply& in, const std::string& id, const Record& record) {
  const std::filesystem::path& library_dir = in.library.library_dir;
  std::error_code error;
  // An unreadable status leaves `error` set and counts as no existing media folder.
  const PartSwap swap = media_folder_swap(
      library_dir, in.staging_dir, id,
      std::filesystem::exists(std::filesystem::status(library_dir / "media" / id, error)),
      record.item.has_value());
  if (auto aside = set_old_part_aside(swap); !aside) return aside;
  // Logged only after the old folder is set aside, so a failure there leaves no log entry for this
  // record.
  in.media_swap_log.push_back(swap);
  if (auto moved_in = move_new_part_in(swap); !moved_in) return moved_in;
  std::erase_if(in.library.items, [&](const Item& item) { return item.id == id; });
  Entry entry{.record = record};
  if (record.item) {
    auto fingerprint = item_fingerprint(*record.item, library_dir);
    if (!fingerprint) return fail(std::move(fingerprint.error()));
    in.library.items.push_back(*record.item);
    auto media = media_signature(*record.item, library_dir);
    if (!media) return fail(std::move(media.error()));
    entry.fingerprint = std::move(*fingerprint);
    entry.media_fingerprint = std::move(*media);
  }
  in.device_state.entries.insert_or_assign(id, std::move(entry));
  (record.item ? in.changed.ids : in.changed.removed).push_back(id);
  return {};
}

}  // namespace

Result<void> apply_incoming_records(IncomingApply in) {
  auto records = std::move(in.incoming_records);
  in.incoming_records.clear();
  bool applied_any = false;
  for (const auto& [id, record] : records) {
    if (skipped(in, id, record)) continue;
    if (auto applied = apply_one(in, id, record); !applied) return applied;
    applied_any = true;
    reach_pause_point(in.pause_point, "moved");
  }
  if (!applied_any && !in.state_changed) return {};
  if (!applied_any) {
    in.journal.accounts.insert_or_assign(in.account_key, in.device_state);
    return save_journal(in.library.library_dir / kJournalFileName, in.journal);
  }
  if (auto written = write_synced_items(in.library); !written) return written;
  reach_pause_point(in.pause_point, "items-written");
  in.journal.accounts.insert_or_assign(in.account_key, in.device_state);
  return save_journal(in.library.library_dir / kJournalFileName, in.journal);
}

}  // namespace tessary
