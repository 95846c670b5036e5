/*
 * Runs one sync pass under the state's sync lock: it marks the status running and emits it,
 * resolves the provider, password and WebDAV address, calls the engine, announces library changes,
 * then writes and emits the final status. The account key taken at the start is compared again
 * after the engine returns. When sync was turned off or the account changed meanwhile, the outcome
 * is dropped and the status cleared. The status lock is taken only around status reads and writes,
 * never across the engine call.
 */
#include "sync/run_sync.h"

#include <mutex>
#include <string>

#include "app/app_state.h"
#include "app/secrets.h"
#include "library/library_store.h"
#include "platform/app_handle.h"
#include "sync/backup_run.h"
#include "sync/journal.h"
#include "sync/sync_engine.h"

namespace tessary {
namespace {

// Returns the settings by value, so the library lock is released before the caller reads them.
Settings settings_copy(AppState& state) {
  return state.library_store->lock()->settings;
}

// Whether the pass's outcome still belongs to the sync account it started on.
bool settings_still_hold(AppState& state, const std::string& initial_key) {
  auto library = state.library_store->lock();
  return library->settings.webdavSyncEnabled && sync_account_key(library->settings) == initial_key;
}

Result<ChangedItems> checked_pass(platform::AppHandle& app, AppState& state,
                                  const SyncEngine& engine) {
  const std::string provider = settings_copy(state).syncProvider;
  // The iCloud provider keeps no WebDAV password, so the credential store is not read for it; a
  // missing secret becomes an empty password.
  const std::string password =
      provider == "icloud"
          ? std::string()
          : read_secret(app.credentials(), "webdav-password").value_or(std::string());
  const Settings settings = settings_copy(state);
  if (settings.syncProvider == "icloud") return fail(std::string(kICloudMissing));
  auto target = validate_webdav_address(settings.webdavAddress, settings.webdavUsername, password);
  if (!target) return fail(target.error());
  return engine(std::move(*target), state);
}

}  // namespace

Result<SyncStatus> run_sync(platform::AppHandle& app, AppState& state) {
  return run_sync_with(app, state, sync_engine);
}

Result<SyncStatus> run_sync_with(platform::AppHandle& app, AppState& state,
                                 const SyncEngine& engine) {
  std::unique_lock pass_lock(state.sync_lock);
  const std::string initial_key = sync_account_key(settings_copy(state));
  {
    auto status = state.sync_status->lock();
    status->running = true;
    status->error.reset();
    emit_sync_status(app, *status);
  }

  Result<ChangedItems> outcome = checked_pass(app, state, engine);
  // Sent directly: the pass's own change must not wake the scheduler again. A failed pass may have
  // changed the library before it was undone: the pages read all of it again.
  if (!outcome) {
    app.events().emit("library-changed", library_changed_payload(ChangedItems::everything()));
  } else if (!outcome->empty()) {
    app.events().emit("library-changed", library_changed_payload(*outcome));
  }

  // Checked before the status lock is taken, so the library lock and the status lock are not held
  // together here.
  const bool still_hold = settings_still_hold(state, initial_key);
  auto status = state.sync_status->lock();
  status->running = false;
  Result<SyncStatus> answer;
  if (!still_hold) {
    status->lastSuccess.reset();
    status->error.reset();
    answer = fail(std::string(kSyncSettingsChanged));
  } else if (outcome) {
    status->lastSuccess = sync_time_text(now_utc());
    status->error.reset();
    answer = *status;
  } else {
    status->error = outcome.error();
    answer = fail(outcome.error());
  }
  emit_sync_status(app, *status);
  return answer;
}

}  // namespace tessary
