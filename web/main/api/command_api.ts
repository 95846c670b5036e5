// Every back-end command the main page's views call, one thin method each. A method passes its
// arguments as given and hands back the reply unchanged; a failure reaches the caller as the
// command's error text.
import { invoke } from "../../shared/event";
import type { Item, ItemPatch, LibraryInfo } from "./library_types";
import type {
  CommentPage,
  CookieSite,
  ExportSummary,
  ImportSummary,
  RuleInfo,
  SecretName,
  SecretStatus,
  SyncStatus,
  TranslateTarget,
} from "./service_types";
import type { Settings } from "./settings_types";

export const command_api = {
  listItems: () => invoke<Item[]>("list_items"),
  capture: (text: string) => invoke<string>("capture", { text }),
  retry: (id: string) => invoke<null>("retry_item", { id }),
  remove: (id: string) => invoke<null>("delete_item", { id }),
  update: (id: string, patch: ItemPatch) => invoke<null>("update_item", { id, patch }),
  stripHashtags: (id: string) => invoke<null>("strip_item_hashtags", { id }),
  randomItem: () => invoke<string | null>("random_item"),
  createFolder: (name: string) => invoke<null>("create_folder", { name }),
  createTag: (name: string) => invoke<null>("create_tag", { name }),
  libraryInfo: () => invoke<LibraryInfo>("library_info"),
  clearLibrary: () => invoke<null>("clear_library"),
  getSettings: () => invoke<Settings>("get_settings"),
  saveSettings: (settings: Settings) => invoke<null>("save_settings", { settings }),
  secretStatus: () => invoke<SecretStatus>("secret_status"),
  /** A null value clears the secret. */
  setSecret: (name: SecretName, value: string | null) =>
    invoke<null>("set_secret", { name, value }),
  /** One of text and path is null; resolves with the number of cookies stored. */
  importCookies: (site: CookieSite, text: string | null, path: string | null) =>
    invoke<number>("import_cookies", { site, text, path }),
  clipboardText: () => invoke<string | null>("clipboard_text"),
  captureShortcut: (text: string) => invoke<string>("capture_shortcut", { text }),
  captureClipboard: () => invoke<string>("capture_clipboard"),
  translate: (text: string, target: TranslateTarget) =>
    invoke<string>("translate", { text, target }),
  comments: (url: string, cursor: string, index: number, pageArea: string) =>
    invoke<CommentPage>("note_comments", { url, cursor, index, pageArea }),
  replies: (url: string, commentId: string, cursor: string, index: number) =>
    invoke<CommentPage>("comment_replies", { url, commentId, cursor, index }),
  exportMarkdown: (dest: string, favoritesOnly: boolean) =>
    invoke<ExportSummary>("export_markdown", { dest, favoritesOnly }),
  importMarkdown: (path: string) => invoke<ImportSummary>("import_markdown", { path }),
  /** Resolves with the written note's path, or the link mode's result text. */
  exportToObsidian: (id: string) => invoke<string>("export_to_obsidian", { id }),
  testWebdav: (address: string, username: string, password: string) =>
    invoke<null>("test_webdav", { address, username, password }),
  syncNow: () => invoke<SyncStatus>("sync_now"),
  syncStatus: () => invoke<SyncStatus>("get_sync_status"),
  /** Resolves with the result text, to be shown translated. */
  backupNow: () => invoke<string>("backup_now"),
  /** Resolves with the result text, to be shown translated. */
  restoreLatestBackup: () => invoke<string>("restore_latest_backup"),
  listRules: () => invoke<RuleInfo[]>("list_rules"),
  /** Resolves with the number of rules imported. */
  importRules: (path: string) => invoke<number>("import_rules", { path }),
  removeRule: (id: string) => invoke<null>("remove_rule", { id }),
  exportRule: (id: string, dest: string) => invoke<null>("export_rule", { id, dest }),
  exportRuleExample: (dest: string) => invoke<null>("export_rule_example", { dest }),
  /** Resolves with the number of items sent to archiving again. */
  retryFailures: () => invoke<number>("retry_failures"),
};

export type CommandApi = typeof command_api;
