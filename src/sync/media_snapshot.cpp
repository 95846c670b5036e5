/*
 * Under the library lock, brings the journal up to date with the library, then loads this
 * account's device state into the pass. It then copies the files of every entry whose media are
 * marked dirty into the staging folder, under that entry's media revision.
 */
#include "sync/media_snapshot.h"

#include <filesystem>
#include <system_error>

#include "app/app_state.h"
#include "library/library_store.h"
#include "sync/journal.h"
#include "sync/sync_path.h"

namespace tessary {
namespace {

Result<void> stage_file(const SyncPass& pass, const Record& record, const std::string& media_path) {
  if (auto valid = validate_sync_path(record.id, media_path); !valid) return fail(valid.error());
  // For example, the file media/x/a.jpg of a record at media revision R goes to
  // <staging>/R/media/x/a.jpg.
  const auto destination = pass.staging_dir / record.mediaRevision / media_path;
  std::error_code ec;
  std::filesystem::create_directories(destination.parent_path(), ec);
  if (ec) return fail(ec.message());
  std::filesystem::copy_file(pass.library_dir / media_path, destination,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return fail(ec.message());
  return {};
}

}  // namespace

StepResult snapshot_dirty_media(SyncPass& pass, AppState& state) {
  // The journal records only what is saved: a change whose save is under way is waited for.
  const auto files = state.library_store->hold_files();
  auto library = state.library_store->lock();
  if (!library->settings.webdavSyncEnabled) return fail(std::string(kSyncSwitchedOff));
  pass.account_key = sync_account_key(library->settings);
  // A target bound to another account ends the pass quietly; an empty key on the target skips this
  // check.
  if (!pass.target.account_key.empty() && pass.target.account_key != pass.account_key) {
    return StepEnd::Stop;
  }
  if (auto updated = update_journal_from_library(*library); !updated) {
    return fail(updated.error());
  }
  // Read back from disk after the update, so own_state is what sync-state.json now holds.
  auto journal = load_journal(pass.library_dir);
  if (!journal) return fail(journal.error());
  auto account = journal->accounts.find(pass.account_key);
  pass.own_state =
      account == journal->accounts.end() ? new_device_state() : std::move(account->second);

  for (const auto& [id, entry] : pass.own_state.entries) {
    // Deletion records are left with media_dirty false and no files, so nothing is staged for
    // them.
    if (!entry.media_dirty) continue;
    for (const auto& [media_path, size] : entry.record.files) {
      if (auto staged = stage_file(pass, entry.record, media_path); !staged) {
        return fail(staged.error());
      }
    }
  }
  return StepEnd::Continue;
}

}  // namespace tessary
