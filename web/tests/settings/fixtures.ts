// Settings and library figures for the settings page tests.
import type { LibraryInfo } from "../../main/api/library_types";
import type { Settings } from "../../main/api/settings_types";

export function make_settings(overrides: Partial<Settings> = {}): Settings {
  return {
    language: "zh-Hans",
    appearance: "light",
    appIcon: "",
    skinId: "",
    petEnabled: false,
    petSize: "medium",
    petReference: "",
    petClickCapture: true,
    presentation: "waterfall",
    clipboardMode: "ask",
    quickPaste: true,
    stripHashtags: false,
    autoSaveImages: false,
    saveImagesDir: "",
    downloadMedia: true,
    saveLiveVideo: true,
    hotkeyEnabled: true,
    hotkey: "CommandOrControl+Shift+S",
    shortcutCollection: "收件箱",
    shortcutTags: [],
    trayEnabled: true,
    widgetImageMode: "fill",
    widgetRotationMinutes: 30,
    aiEndpoint: "",
    aiModel: "",
    obsidianMode: "files",
    obsidianVaultName: "",
    obsidianVaultDir: "",
    obsidianAutoImport: false,
    backupDestination: "local",
    backupLocalDir: "",
    webdavAddress: "",
    webdavUsername: "",
    webdavSyncEnabled: false,
    syncProvider: "webdav",
    commentsEnabled: true,
    ...overrides,
  };
}

export function make_info(overrides: Partial<LibraryInfo> = {}): LibraryInfo {
  return {
    path: "/library",
    itemCount: 0,
    favoriteCount: 0,
    mediaBytes: 0,
    storageImageBytes: 0,
    storageLiveBytes: 0,
    storageOtherBytes: 0,
    fileCount: 0,
    recentFailures: 0,
    folders: [{ name: "收件箱", count: 0 }],
    tags: [],
    version: "1.0.0",
    icloudAvailable: false,
    picturesDir: "/home/u/Pictures",
    ...overrides,
  };
}
