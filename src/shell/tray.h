#pragma once
// The tray icon "main" with its menu: paste the clipboard as a new item, open a random ready item,
// bring the main window to the front, quit.
#include <string_view>

#include "common/result.h"
#include "platform/tray.h"

namespace tessary {

namespace platform {
class AppHandle;
}
struct CommandContext;

inline constexpr std::string_view kMainTrayId = "main";

// The five menu entries (paste, random, a separator, open, quit) with English or Chinese labels.
platform::TrayMenu build_tray_menu(bool english);

// Builds the tray icon with the Chinese menu and the icon of the current `appIcon`; fails with the
// icon's or the tray's error. The menu's choices go to `on_tray_menu_event`.
Result<void> create_tray(const CommandContext& ctx);

// Whether the tray icon was ever created (it may be hidden).
bool find_main_tray(platform::AppHandle& app);

// The tray menu's handler, on the main thread; ids it does not know do nothing.
void on_tray_menu_event(const CommandContext& ctx, std::string_view item_id);

// Puts the menu in the chosen language on the tray; without a tray, or on a failure, nothing.
void localize_tray(platform::AppHandle& app, bool english);

}  // namespace tessary
