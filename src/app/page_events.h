#pragma once
// The events the shell sends to every page. Sending never fails towards the caller, and each may be
// sent from any thread.
#include <string_view>

namespace tessary {

namespace platform {
class AppHandle;
}

// "notice" with one text: how work that no page started (tray, global shortcut, background export)
// reports to the user.
void notify_ui(platform::AppHandle& app, std::string_view message);

// "open-item" with an item id: the main page opens that item.
void emit_open_item(platform::AppHandle& app, std::string_view item_id);

// "settings-changed" without payload: the pages read the settings again.
void emit_settings_changed(platform::AppHandle& app);

}  // namespace tessary
