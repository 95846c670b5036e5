#include "shell/setup_app.h"

#include <cstdio>

#include "app/app_state.h"
#include "app/recorded_app_data_dir.h"
#include "archiving/archive_task.h"
#include "archiving/site_rules_files.h"
#include "library/archive_start.h"
#include "library/clipboard_watcher.h"
#include "library/library_events.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "net/http_client.h"
#include "platform/app_handle.h"
#include "platform/atomic_file.h"
#include "shell/app_icons.h"
#include "shell/hotkey.h"
#include "shell/pet_window.h"
#include "shell/tray.h"
#include "sync/commit_recovery.h"
#include "sync/journal.h"
#include "sync/restore_recovery.h"
#include "sync/sync_scheduler.h"
#include "sync/sync_status.h"

namespace tessary {

std::shared_ptr<AppState> make_app_state(platform::AppHandle& app, std::filesystem::path rules_path,
                                         std::shared_ptr<HttpClient> client, LibraryData library,
                                         Rules rules) {
  auto state = std::make_shared<AppState>(
      std::move(rules_path), std::move(client), std::make_shared<LibraryStore>(std::move(library)),
      std::make_shared<SiteRules>("site_rules", std::move(rules)),
      std::make_shared<Guarded<SyncStatus>>("sync_status"));
  set_archive_task(archive_item);
  // The store lives inside the state, so the listener holds the state's parts, not the state.
  state->library_store->on_changed(
      [&app, wakeup = &state->sync_wakeup](const ChangedItems& changed) {
        emit_library_changed(app, *wakeup, changed);
      });
  return state;
}

Result<StartFolders> prepare_app_data(platform::AppHandle& app) {
  auto app_data = app.paths().app_data_dir();
  if (!app_data) return fail(app_data.error());
  record_app_data_dir(*app_data);

  StartFolders folders{*app_data / "parser-rules.json", *app_data / "Library"};

  // What a write of parser-rules.json stopped half way left behind.
  platform::remove_stale_temporaries(*app_data, {"parser-rules.json"});
  set_items_saved_hook(update_journal_from_library);
  // A restore killed half way: finish it or put the old library back before anything reads it.
  if (auto recovered = recover_interrupted_restore(folders.library_dir); !recovered) {
    std::fprintf(stderr, "%s\n", recovered.error().c_str());
  }
  // A sync pass killed inside its commit left media moved under the old items.json: put them back
  // (or keep them, once items.json was replaced) before the library is read.
  if (auto recovered = recover_interrupted_commit(folders.library_dir); !recovered) {
    std::fprintf(stderr, "WebDAV: %s\n", recovered.error().c_str());
  }
  return folders;
}

LoadedAppData load_app_data(const StartFolders& folders) {
  LibraryData library = load_library(folders.library_dir);
  return {folders.rules_path, std::move(library),
          merge_builtin_rules(load_user_rules(folders.rules_path))};
}

Result<std::shared_ptr<AppState>> start_app(platform::AppHandle& app, Runtime& runtime,
                                            LoadedAppData loaded) {
  auto client = HttpClient::create();
  if (!client) return fail("http client: " + client.error());

  auto state = make_app_state(app, std::move(loaded.rules_path), *client,
                              std::move(loaded.library), std::move(loaded.rules));
  Settings settings = state->library_store->lock()->settings;

  const CommandContext capture{app, state, runtime};
  if (settings.trayEnabled) {
    if (auto tray = create_tray(capture); !tray) return fail(tray.error());
  }
  if (!settings.appIcon.empty()) apply_app_icon(app, settings.appIcon);
  if (auto hotkey = register_hotkey(app, *state, settings); !hotkey) {
    std::fprintf(stderr, "%s\n", hotkey_failure_line(hotkey.error()).c_str());
  }
  if (settings.petEnabled) sync_pet_window(app, settings);

  if (auto watcher = start_clipboard_watcher(capture); !watcher) {
    return fail(watcher.error());
  }
  // Whatever webdavSyncEnabled says now: the scheduler checks it before every pass.
  start_sync_scheduler(app, state);
  return state;
}

}  // namespace tessary
