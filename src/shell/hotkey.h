#pragma once
// The one global shortcut, registered from the settings; its presses go to the handler that
// start-up installed on the shortcut service.
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

namespace platform {
class AppHandle;
}
struct AppState;
struct Settings;

inline constexpr std::string_view kHotkeyUnavailable = "快捷键不可用（可能已被其他应用占用）";

// Unregisters the shortcut registered now (holding `registered_hotkey` meanwhile), then registers
// `hotkey` when `hotkeyEnabled` is set and `hotkey` is not blank, and records it. A parse or
// registration failure leaves no shortcut registered and fails with
// "快捷键不可用（可能已被其他应用占用）：{cause}".
Result<void> register_hotkey(platform::AppHandle& app, AppState& state, const Settings& settings);

// The line start-up writes on standard error for a failure of register_hotkey: the failure itself,
// but where the display has no global shortcuts at all, a line that says so (no other program can
// be holding the combination there).
std::string hotkey_failure_line(const std::string& failure);

}  // namespace tessary
