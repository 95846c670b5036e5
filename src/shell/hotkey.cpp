/*
 * Keeps at most one global shortcut registered and records its text in registered_hotkey so that
 * the next call can unregister it first. Also turns a registration failure into the line printed
 * at start-up.
 */
#include "shell/hotkey.h"

#include <optional>
#include <string>

#include "app/app_state.h"
#include "common/unicode_text.h"
#include "platform/app_handle.h"
#include "platform/global_shortcuts.h"
#include "settings/settings.h"

namespace tessary {

Result<void> register_hotkey(platform::AppHandle& app, AppState& state, const Settings& settings) {
  platform::GlobalShortcuts& service = app.shortcuts();
  {
    auto registered = state.registered_hotkey.lock();
    // Moving the old value out and clearing the slot under the lock leaves nothing recorded even
    // when the unregister fails.
    std::optional<std::string> previous = std::move(*registered);
    registered->reset();
    if (previous) (void)service.unregister_shortcut(*previous);
  }
  if (!settings.hotkeyEnabled || trim_unicode(settings.hotkey).empty()) return {};

  if (auto done = service.register_shortcut(settings.hotkey); !done) {
    // The record is still empty here, so a failed registration leaves no shortcut known to the
    // state.
    return fail(with_cause(kHotkeyUnavailable, done.error()));
  }
  *state.registered_hotkey.lock() = settings.hotkey;
  return {};
}

std::string hotkey_failure_line(const std::string& failure) {
  // Only the exact combined message for the display-without-shortcuts cause gets the special line;
  // any other failure passes through unchanged.
  if (failure == with_cause(kHotkeyUnavailable, platform::kShortcutsNeedX11)) {
    return "tessary: the global shortcut is off: " + std::string(platform::kShortcutsNeedX11);
  }
  return failure;
}

}  // namespace tessary
