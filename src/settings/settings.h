/*
 * Gives each preference its default on the field itself; default_settings returns a
 * value-initialised record, so these initialisers are the only defaults. The defaulted == compares
 * every field, so two records are unequal as soon as any one value differs.
 */
#pragma once
// The user's preferences: 36 values under fixed camelCase keys, in this order everywhere (fields,
// settings.json, the reply of get_settings, the array form of the readers).
#include <cstdint>
#include <string>
#include <vector>

namespace tessary {

struct Settings {
  std::string language = "system";
  std::string appearance = "system";
  std::string appIcon;
  std::string skinId;
  bool petEnabled = true;
  std::string petSize = "medium";
  std::string petReference;
  bool petClickCapture = true;
  std::string presentation = "waterfall";
  std::string clipboardMode = "ask";
  bool quickPaste = true;
  bool stripHashtags = false;
  bool autoSaveImages = false;
  std::string saveImagesDir;
  bool downloadMedia = true;
  bool saveLiveVideo = true;
  bool hotkeyEnabled = true;
  std::string hotkey = "CommandOrControl+Shift+S";
  std::string shortcutCollection = "收件箱";
  // Empty by default; both readers replace the whole list rather than adding to it.
  std::vector<std::string> shortcutTags;
  bool trayEnabled = true;
  std::string widgetImageMode = "fill";
  // Unsigned 32-bit, so the readers refuse negative or larger numbers instead of wrapping them.
  std::uint32_t widgetRotationMinutes = 30;
  std::string aiEndpoint;
  std::string aiModel;
  std::string obsidianMode = "files";
  std::string obsidianVaultName;
  std::string obsidianVaultDir;
  bool obsidianAutoImport = false;
  std::string backupDestination = "local";
  std::string backupLocalDir;
  std::string webdavAddress;
  std::string webdavUsername;
  bool webdavSyncEnabled = false;
  std::string syncProvider = "webdav";
  bool commentsEnabled = false;

  bool operator==(const Settings&) const = default;
};

inline Settings default_settings() {
  return Settings{};
}

}  // namespace tessary
