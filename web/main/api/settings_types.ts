// The application settings, one object of 36 keys, kept whole by the page.

export type LanguageSetting = "system" | "zh-Hans" | "en";
export type AppearanceSetting = "system" | "light" | "dark";
export type PetSize = "small" | "medium" | "large";
export type Presentation = "waterfall" | "folders";
export type ClipboardMode = "ask" | "automatic" | "off";
export type WidgetImageMode = "fill" | "fit";
export type ObsidianMode = "files" | "link";
export type BackupDestination = "local" | "webdav" | "icloud";
export type SyncProvider = "webdav" | "icloud";

export interface Settings {
  language: LanguageSetting;
  appearance: AppearanceSetting;
  /** Empty or one of "Cubo", "Night", "Rainbow", "Dusk", "Crest", "Gleam". */
  appIcon: string;
  skinId: string;
  petEnabled: boolean;
  petSize: PetSize;
  /** Empty for the built-in pet. */
  petReference: string;
  petClickCapture: boolean;
  presentation: Presentation;
  clipboardMode: ClipboardMode;
  quickPaste: boolean;
  stripHashtags: boolean;
  autoSaveImages: boolean;
  saveImagesDir: string;
  downloadMedia: boolean;
  saveLiveVideo: boolean;
  hotkeyEnabled: boolean;
  hotkey: string;
  shortcutCollection: string;
  shortcutTags: string[];
  trayEnabled: boolean;
  widgetImageMode: WidgetImageMode;
  widgetRotationMinutes: number;
  aiEndpoint: string;
  aiModel: string;
  obsidianMode: ObsidianMode;
  obsidianVaultName: string;
  obsidianVaultDir: string;
  obsidianAutoImport: boolean;
  backupDestination: BackupDestination;
  backupLocalDir: string;
  webdavAddress: string;
  webdavUsername: string;
  webdavSyncEnabled: boolean;
  syncProvider: SyncProvider;
  commentsEnabled: boolean;
}

/** The keys of a settings change; each replaces the current value whole. */
export type SettingsPatch = Partial<Settings>;
