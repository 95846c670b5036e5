#include "sync/pass_commit.h"

#include <fmt/format.h>

#include "app/app_state.h"
#include "library/library_store.h"
#include "sync/commit_recovery.h"
#include "sync/incoming_apply.h"
#include "sync/journal.h"
#include "sync/synced_items.h"

namespace tessary {
namespace {

// This account's state as the journal holds it now, taken out of the journal.
DeviceState take_current_state(Journal& journal, const SyncPass& pass) {
  if (auto node = journal.accounts.extract(pass.account_key)) return std::move(node.mapped());
  return pass.own_state;
}

// Media uploaded by this pass are no longer dirty, unless they changed again meanwhile (then the
// entry holds another media revision). Gives whether a mark went.
bool clear_uploaded_marks(DeviceState& current, const DeviceState& own) {
  bool cleared = false;
  for (const auto& [id, entry] : own.entries) {
    auto now = current.entries.find(id);
    if (now != current.entries.end() && now->second.media_dirty &&
        now->second.record.mediaRevision == entry.record.mediaRevision) {
      now->second.media_dirty = false;
      cleared = true;
    }
  }
  return cleared;
}

// Puts the library back as it was before applying: items in memory, media folders, items.json.
// Gives the failure to report.
std::string undo_apply(LibraryData& library, std::vector<Item> items_before,
                       const std::vector<PartSwap>& log, std::string apply_error) {
  library.items = std::move(items_before);
  if (auto undone = put_parts_back(log, remove_new_part); !undone) return std::move(undone.error());
  if (auto written = write_synced_items(library); !written) return std::move(written.error());
  return apply_error;
}

}  // namespace

std::string failed_downloads_text(const std::map<std::string, std::string>& failed_downloads) {
  const std::string_view first =
      failed_downloads.empty() ? std::string_view() : failed_downloads.begin()->second;
  return fmt::format("其余内容已同步，{} 条记录的媒体下载失败，将自动重试：{}",
                     failed_downloads.size(), first);
}

StepResult finish_sync_pass(SyncPass& pass, AppState& state) {
  for (const auto& [id, text] : pass.failed_downloads) pass.incoming_records.erase(id);
  {
    // The commit rewrites items.json and moves media folders: no other writer meanwhile.
    const auto files = state.library_store->hold_files();
    auto library = state.library_store->lock();
    if (sync_account_key(library->settings) != pass.account_key ||
        !library->settings.webdavSyncEnabled) {
      return StepEnd::Stop;
    }
    if (auto updated = update_journal_from_library(*library); !updated) {
      return fail(std::move(updated.error()));
    }
    auto journal = load_journal(pass.library_dir);
    if (!journal) return fail(std::move(journal.error()));
    // A device state the journal does not hold yet is saved, so that its device id stays.
    const bool known = journal->accounts.contains(pass.account_key);
    DeviceState current = take_current_state(*journal, pass);
    const bool marks_cleared = clear_uploaded_marks(current, pass.own_state);
    std::vector<Item> items_before = library->items;
    // Written before the first media folder moves, so that a stopped commit can be put back.
    const bool moves_media = !pass.incoming_records.empty();
    if (moves_media) {
      if (auto planned =
              write_commit_plan(pass.library_dir, pass.staging_dir, pass.incoming_records);
          !planned) {
        return fail(std::move(planned.error()));
      }
    }
    state.library_store->media_sizes().forget_each(pass.incoming_records);  // folders it moves
    std::vector<PartSwap> log;
    auto applied = apply_incoming_records(IncomingApply{
        .incoming_records = pass.incoming_records,
        .device_state = current,
        .journal = *journal,
        .account_key = pass.account_key,
        .library = *library,
        .pass_entries = pass.own_state.entries,
        .staging_dir = pass.staging_dir,
        .media_swap_log = log,
        .changed = pass.changed,
        .state_changed = !known || marks_cleared,
        .pause_point = &pass.pause_point,
    });
    if (!applied) {
      // A commit stopped while undoing is undone again at the next start.
      if (moves_media) (void)mark_commit_plan(pass.staging_dir, CommitStage::Undoing);
      pass.changed = {};
      return fail(undo_apply(*library, std::move(items_before), log, std::move(applied.error())));
    }
    // Without the mark a stopped pass still sees that items.json was replaced; failing to write it
    // changes nothing.
    if (moves_media) (void)mark_commit_plan(pass.staging_dir, CommitStage::Committed);
  }
  if (!pass.failed_downloads.empty()) return fail(failed_downloads_text(pass.failed_downloads));
  return StepEnd::Continue;
}

}  // namespace tessary
