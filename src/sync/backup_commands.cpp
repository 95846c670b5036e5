/*
 * Backup and restore commands for the command table, both run asynchronously. Each reads what it
 * needs from the library store under a short lock. It reads the WebDAV password from the
 * credential store only when the destination is WebDAV. It then hands off to run_backup or
 * run_restore and returns the resulting text as JSON.
 */
#include "sync/backup_commands.h"

#include "app/app_state.h"
#include "app/secrets.h"
#include "library/changed_items.h"
#include "library/library_events.h"
#include "library/library_store.h"
#include "platform/app_handle.h"
#include "sync/backup_request.h"
#include "sync/backup_run.h"
#include "sync/restore_run.h"

namespace tessary {
namespace {

// No arguments → the summary text, or the failure's text.
Result<Json> backup_now_command(const CommandContext& ctx, const Args&) {
  // Settings and folder are copied inside the braces so the lock is released before the slow
  // backup runs.
  Settings settings;
  std::filesystem::path library;
  {
    auto data = ctx.state->library_store->lock();
    settings = data->settings;
    library = data->library_dir;
  }
  // A missing secret becomes an empty password, not a failure.
  const std::string password =
      settings.backupDestination == "webdav"
          ? read_secret(ctx.app.credentials(), "webdav-password").value_or("")
          : std::string();
  auto summary = run_backup(settings, library, password, *ctx.state->web_client);
  if (!summary) return fail(std::move(summary.error()));
  return Json(std::move(*summary));
}

// No arguments → "备份已恢复到本机资料库。", or the failure's text.
Result<Json> restore_latest_backup_command(const CommandContext& ctx, const Args&) {
  AppState& state = *ctx.state;
  const bool webdav = state.library_store->lock()->settings.backupDestination == "webdav";
  const std::string password =
      webdav ? read_secret(ctx.app.credentials(), "webdav-password").value_or("") : std::string();
  platform::AppHandle& app = ctx.app;
  // After a restore, the changed hook reports every item as changed and passes the sync wakeup; no
  // move hook is set.
  RestoreHooks hooks{.move = {}, .changed = [&] {
                       emit_library_changed(app, state.sync_wakeup, ChangedItems::everything());
                     }};
  auto done =
      run_restore(*state.library_store, state.sync_lock, password, *state.web_client, hooks);
  if (!done) return fail(std::move(done.error()));
  return Json(std::move(*done));
}

constexpr CommandSpec kBackupCommands[] = {
    {"backup_now", Runs::Async, backup_now_command},
    {"restore_latest_backup", Runs::Async, restore_latest_backup_command},
};

}  // namespace

std::span<const CommandSpec> backup_commands() {
  return kBackupCommands;
}

}  // namespace tessary
