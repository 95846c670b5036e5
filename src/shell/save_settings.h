#pragma once
// Saving the settings from the pages: the new record replaces the old one in memory and in
// settings.json, and the parts of the running program that depend on a changed setting are
// brought in line with it.
#include <string_view>

#include "common/result.h"
#include "settings/settings.h"

namespace tessary {

struct CommandContext;

inline constexpr std::string_view kSettingsNotSaved = "无法保存设置";

// In order: store and write settings.json; reset the sync status when the sync account changed;
// apply the app icon; show, hide or create the tray; bring the pet window in line; register the
// global shortcut again; wake the sync scheduler; send "settings-changed". Each of the middle steps
// runs only when one of its settings differs from the stored one. Fails, once every step has run,
// with "无法保存设置：{cause}" when settings.json could not be written, else with the shortcut's
// failure.
Result<void> save_settings(const CommandContext& ctx, Settings settings);

}  // namespace tessary
