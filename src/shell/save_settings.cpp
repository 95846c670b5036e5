/*
 * Swaps the new settings into the library under its lock and writes them, then compares old with
 * new to pick which running parts to update; the settings in memory stay new even when the write
 * fails.
 */
#include "shell/save_settings.h"

#include <optional>
#include <string>
#include <utility>

#include "app/app_state.h"
#include "app/page_events.h"
#include "library/capture.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "platform/app_handle.h"
#include "shell/app_icons.h"
#include "shell/hotkey.h"
#include "shell/pet_window.h"
#include "shell/tray.h"
#include "sync/sync_status.h"

namespace tessary {

Result<void> save_settings(const CommandContext& ctx, Settings settings) {
  platform::AppHandle& app = ctx.app;
  AppState& state = *ctx.state;

  Settings old;
  Result<void> written;
  {
    auto library = state.library_store->lock();
    // Moving the stored record out leaves `old` as the only copy of the previous settings, and
    // every comparison below reads it.
    old = std::move(library->settings);
    library->settings = settings;
    written = save_library_settings(*library);
  }

  if (old.syncProvider != settings.syncProvider || old.webdavAddress != settings.webdavAddress ||
      old.webdavUsername != settings.webdavUsername) {
    *state.sync_status->lock() = SyncStatus{};
  }
  if (old.appIcon != settings.appIcon) apply_app_icon(app, settings.appIcon);
  if (old.trayEnabled != settings.trayEnabled) {
    // An existing tray is only shown or hidden; a tray is created only when it is being turned on.
    if (find_main_tray(app)) {
      (void)app.tray().set_visible(std::string(kMainTrayId), settings.trayEnabled);
    } else if (settings.trayEnabled) {
      (void)create_tray(ctx);
    }
  }
  // A change to petClickCapture alone still reaches an open pet window as a configuration-changed
  // event.
  if (old.petEnabled != settings.petEnabled || old.petSize != settings.petSize ||
      old.petReference != settings.petReference ||
      old.petClickCapture != settings.petClickCapture) {
    sync_pet_window(app, settings);
  }
  Result<void> hotkey;
  if (old.hotkey != settings.hotkey || old.hotkeyEnabled != settings.hotkeyEnabled) {
    hotkey = register_hotkey(app, state, settings);
  }
  state.sync_wakeup.notify_one();
  emit_settings_changed(app);

  if (!written) return fail(with_cause(kSettingsNotSaved, written.error()));
  return hotkey;
}

}  // namespace tessary
