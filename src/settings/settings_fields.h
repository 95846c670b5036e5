#pragma once
// The 36 keys of `Settings` with the field each names, in the one order used everywhere: the
// fields, settings.json, the reply of get_settings and the array form of the readers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/settings.h"

namespace tessary {

using SettingMember = std::variant<std::string Settings::*, bool Settings::*,
                                   std::uint32_t Settings::*, std::vector<std::string> Settings::*>;

struct SettingField {
  std::string_view key;
  SettingMember member;
};

inline constexpr std::array<SettingField, 36> kSettingFields{{
    {"language", &Settings::language},
    {"appearance", &Settings::appearance},
    {"appIcon", &Settings::appIcon},
    {"skinId", &Settings::skinId},
    {"petEnabled", &Settings::petEnabled},
    {"petSize", &Settings::petSize},
    {"petReference", &Settings::petReference},
    {"petClickCapture", &Settings::petClickCapture},
    {"presentation", &Settings::presentation},
    {"clipboardMode", &Settings::clipboardMode},
    {"quickPaste", &Settings::quickPaste},
    {"stripHashtags", &Settings::stripHashtags},
    {"autoSaveImages", &Settings::autoSaveImages},
    {"saveImagesDir", &Settings::saveImagesDir},
    {"downloadMedia", &Settings::downloadMedia},
    {"saveLiveVideo", &Settings::saveLiveVideo},
    {"hotkeyEnabled", &Settings::hotkeyEnabled},
    {"hotkey", &Settings::hotkey},
    {"shortcutCollection", &Settings::shortcutCollection},
    {"shortcutTags", &Settings::shortcutTags},
    {"trayEnabled", &Settings::trayEnabled},
    {"widgetImageMode", &Settings::widgetImageMode},
    {"widgetRotationMinutes", &Settings::widgetRotationMinutes},
    {"aiEndpoint", &Settings::aiEndpoint},
    {"aiModel", &Settings::aiModel},
    {"obsidianMode", &Settings::obsidianMode},
    {"obsidianVaultName", &Settings::obsidianVaultName},
    {"obsidianVaultDir", &Settings::obsidianVaultDir},
    {"obsidianAutoImport", &Settings::obsidianAutoImport},
    {"backupDestination", &Settings::backupDestination},
    {"backupLocalDir", &Settings::backupLocalDir},
    {"webdavAddress", &Settings::webdavAddress},
    {"webdavUsername", &Settings::webdavUsername},
    {"webdavSyncEnabled", &Settings::webdavSyncEnabled},
    {"syncProvider", &Settings::syncProvider},
    {"commentsEnabled", &Settings::commentsEnabled},
}};

// The position of a key in the table, or -1 for a key that is not one of the 36 (exact bytes).
inline int setting_index(std::string_view key) {
  for (std::size_t i = 0; i < kSettingFields.size(); ++i) {
    if (kSettingFields[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace tessary
