import { beforeEach, describe, expect, it } from "vitest";
import { command_api } from "../../main/api/command_api";
import { current_deep_links, on_deep_links } from "../../main/api/deep_links";
import {
  on_clipboard_changed,
  on_library_changed,
  on_notice,
  on_open_item,
  on_settings_changed,
} from "../../main/api/events";
import { delete_pet_call, import_pet_call, list_pets_call } from "../../main/api/pets";
import type { Settings } from "../../main/api/settings_types";
import { installFakeShell } from "../fake-shell";
import { deliver } from "./render_hook";

let shell: ReturnType<typeof installFakeShell>;

beforeEach(() => {
  shell = installFakeShell();
});

const settings = { language: "en" } as Settings;

// Each call, and the command and arguments it must send.
const calls: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
  ["listItems", () => command_api.listItems(), "list_items", {}],
  [
    "capture",
    () => command_api.capture(" https://x.com/a "),
    "capture",
    { text: " https://x.com/a " },
  ],
  ["retry", () => command_api.retry("i1"), "retry_item", { id: "i1" }],
  ["remove", () => command_api.remove("i1"), "delete_item", { id: "i1" }],
  [
    "update",
    () => command_api.update("i1", { favorite: true }),
    "update_item",
    { id: "i1", patch: { favorite: true } },
  ],
  ["stripHashtags", () => command_api.stripHashtags("i1"), "strip_item_hashtags", { id: "i1" }],
  ["randomItem", () => command_api.randomItem(), "random_item", {}],
  ["createFolder", () => command_api.createFolder("读书"), "create_folder", { name: "读书" }],
  ["createTag", () => command_api.createTag("#ai"), "create_tag", { name: "#ai" }],
  ["libraryInfo", () => command_api.libraryInfo(), "library_info", {}],
  ["clearLibrary", () => command_api.clearLibrary(), "clear_library", {}],
  ["getSettings", () => command_api.getSettings(), "get_settings", {}],
  ["saveSettings", () => command_api.saveSettings(settings), "save_settings", { settings }],
  ["secretStatus", () => command_api.secretStatus(), "secret_status", {}],
  [
    "setSecret",
    () => command_api.setSecret("ai-key", null),
    "set_secret",
    { name: "ai-key", value: null },
  ],
  [
    "importCookies",
    () => command_api.importCookies("x", null, "/tmp/c.txt"),
    "import_cookies",
    { site: "x", text: null, path: "/tmp/c.txt" },
  ],
  ["clipboardText", () => command_api.clipboardText(), "clipboard_text", {}],
  ["captureShortcut", () => command_api.captureShortcut("hi"), "capture_shortcut", { text: "hi" }],
  ["captureClipboard", () => command_api.captureClipboard(), "capture_clipboard", {}],
  [
    "translate",
    () => command_api.translate("你好", "en"),
    "translate",
    { text: "你好", target: "en" },
  ],
  [
    "comments",
    () => command_api.comments("u", "", 0, "UNFOLDED"),
    "note_comments",
    { url: "u", cursor: "", index: 0, pageArea: "UNFOLDED" },
  ],
  [
    "replies",
    () => command_api.replies("u", "c1", "5", 2),
    "comment_replies",
    { url: "u", commentId: "c1", cursor: "5", index: 2 },
  ],
  [
    "exportMarkdown",
    () => command_api.exportMarkdown("/tmp/a.zip", true),
    "export_markdown",
    { dest: "/tmp/a.zip", favoritesOnly: true },
  ],
  [
    "importMarkdown",
    () => command_api.importMarkdown("/tmp/a.zip"),
    "import_markdown",
    { path: "/tmp/a.zip" },
  ],
  [
    "exportToObsidian",
    () => command_api.exportToObsidian("i1"),
    "export_to_obsidian",
    { id: "i1" },
  ],
  [
    "testWebdav",
    () => command_api.testWebdav("https://d", "me", ""),
    "test_webdav",
    { address: "https://d", username: "me", password: "" },
  ],
  ["syncNow", () => command_api.syncNow(), "sync_now", {}],
  ["syncStatus", () => command_api.syncStatus(), "get_sync_status", {}],
  ["backupNow", () => command_api.backupNow(), "backup_now", {}],
  ["restoreLatestBackup", () => command_api.restoreLatestBackup(), "restore_latest_backup", {}],
  ["listRules", () => command_api.listRules(), "list_rules", {}],
  [
    "importRules",
    () => command_api.importRules("/tmp/r.json"),
    "import_rules",
    { path: "/tmp/r.json" },
  ],
  ["removeRule", () => command_api.removeRule("x"), "remove_rule", { id: "x" }],
  [
    "exportRule",
    () => command_api.exportRule("x", "/tmp/x.json"),
    "export_rule",
    { id: "x", dest: "/tmp/x.json" },
  ],
  [
    "exportRuleExample",
    () => command_api.exportRuleExample("/tmp/e.json"),
    "export_rule_example",
    { dest: "/tmp/e.json" },
  ],
  ["retryFailures", () => command_api.retryFailures(), "retry_failures", {}],
  ["list_pets_call", () => list_pets_call(), "list_pets", {}],
  [
    "import_pet_call",
    () => import_pet_call("/tmp/p.tspet"),
    "import_pet",
    { path: "/tmp/p.tspet" },
  ],
  ["delete_pet_call", () => delete_pet_call("local:bee"), "delete_pet", { reference: "local:bee" }],
  ["current_deep_links", () => current_deep_links(), "plugin:deep-link|get_current", {}],
];

describe("commands", () => {
  it.each(calls)("%s sends its command with its argument keys", async (_name, call, cmd, args) => {
    await call();
    expect(shell.calls).toEqual([{ key: "key-123", cmd, args }]);
  });

  it("names each command method in the table once", () => {
    const tested = new Set(calls.map(([name]) => name));
    expect(Object.keys(command_api).filter((name) => !tested.has(name))).toEqual([]);
  });

  it("hands back the reply unchanged and the failure text to the caller", async () => {
    const info = { path: "/l", folders: [{ name: "收件箱", count: 2 }] };
    shell.answers.set("library_info", { value: info });
    await expect(command_api.libraryInfo()).resolves.toEqual(info);
    shell.answers.set("capture", { error: "没有找到链接" });
    await expect(command_api.capture("hello")).rejects.toBe("没有找到链接");
  });
});

describe("events", () => {
  it.each([
    [
      "library-changed",
      on_library_changed,
      { all: false, ids: ["i7"], removed: ["i8"] },
      { all: false, ids: ["i7"], removed: ["i8"] },
    ],
    ["settings-changed", on_settings_changed, null, undefined],
    ["notice", on_notice, "已保存剪贴板内容", "已保存剪贴板内容"],
    ["open-item", on_open_item, "i7", "i7"],
    [
      "clipboard-changed",
      on_clipboard_changed,
      { text: "t", url: null, known: false },
      { text: "t", url: null, known: false },
    ],
    [
      "deep-link://new-url",
      on_deep_links,
      ["tessary://capture?url=a"],
      ["tessary://capture?url=a"],
    ],
  ] as const)(
    "%s reaches its handler until the subscription ends",
    async (event, subscribe, payload, received) => {
      const got: unknown[] = [];
      const unlisten = await (
        subscribe as (handler: (value?: unknown) => void) => Promise<() => Promise<void>>
      )((value) => got.push(value));
      expect(shell.calls.at(-1)).toMatchObject({ cmd: "plugin:event|listen", args: { event } });
      deliver(event, payload);
      await unlisten();
      deliver(event, payload);
      expect(got).toEqual([received]);
    },
  );
});
