import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Settings, SettingsPatch } from "../../main/api/settings_types";
import { use_settings, type SettingsServices } from "../../main/api/use_settings";
import { installFakeShell } from "../fake-shell";
import { deliver, render_hook, settle } from "./render_hook";

const stored = {
  language: "zh-Hans",
  appearance: "light",
  skinId: "",
  hotkey: "CommandOrControl+Shift+S",
  shortcutTags: ["a", "b"],
} as Settings;

let shell: ReturnType<typeof installFakeShell>;
let log: string[];
let english: boolean;
let toasts: string[];
let services: SettingsServices;
let view: ReturnType<typeof render_hook<ReturnType<typeof use_settings>>> | undefined;

beforeEach(() => {
  shell = installFakeShell();
  shell.answers.set("get_settings", { value: stored });
  log = [];
  english = false;
  toasts = [];
  services = {
    set_ui_language: (language) => {
      english = language === "en";
      log.push(`language ${language}`);
    },
    is_english: () => english,
    error_text: (error) => `translated ${String(error)}`,
    apply_theme_settings: (appearance, skinId) => {
      log.push(`theme ${appearance} ${skinId}`);
    },
  };
});

afterEach(() => {
  view?.unmount();
  view = undefined;
});

function mount() {
  view = render_hook(() => use_settings((text) => toasts.push(text), services));
  return view;
}

type View = { result: { current: ReturnType<typeof use_settings> } };

// Calls update as a view would and lets the page redraw; gives the save's promise.
function start_update(view: View, patch: SettingsPatch): Promise<void> {
  let saved: Promise<void> = Promise.resolve();
  act(() => {
    saved = view.result.current[1](patch);
  });
  return saved;
}

// Calls update and waits until the save (or the reload after its failure) is done.
async function update(view: View, patch: SettingsPatch): Promise<void> {
  const saved = start_update(view, patch);
  await act(() => saved);
}

const commands = () =>
  shell.calls.map((call) => call.cmd).filter((cmd) => !cmd.startsWith("plugin:"));

// Holds every save_settings call until released.
function hold_saves() {
  let release = () => {};
  const gate = new Promise<void>((resolve) => (release = resolve));
  const handler = window.webkit!.messageHandlers!.tessary!;
  const answer = handler.postMessage;
  handler.postMessage = async (message) => {
    if (message.cmd === "save_settings") await gate;
    return answer(message);
  };
  return () => release();
}

describe("use_settings", () => {
  it("loads, applies the language, tray and theme, then shows the settings", async () => {
    const { result } = mount();
    expect(result.current[0]).toBeNull();
    await settle();
    expect(result.current[0]).toEqual(stored);
    expect(log).toEqual(["language zh-Hans", "theme light "]);
    expect(shell.calls.find((call) => call.cmd === "localize_tray")?.args).toEqual({
      english: false,
    });
  });

  it("takes the settings handed over with the page before any reply, applied once", async () => {
    window.__TESSARY__ = { ...window.__TESSARY__!, settings: stored };
    let answer = (_text: string) => {};
    let asked = false;
    const handler = window.webkit!.messageHandlers!.tessary!;
    const post = handler.postMessage;
    handler.postMessage = async (message) => {
      if (message.cmd !== "get_settings") return post(message);
      asked = true;
      return new Promise<string>((resolve) => (answer = resolve));
    };
    const { result } = mount();
    expect(result.current[0]).toEqual(stored);
    expect(log).toEqual(["language zh-Hans", "theme light "]);
    // Read again all the same: the same settings change nothing, newer ones apply.
    answer(JSON.stringify(stored));
    await settle();
    expect(log).toEqual(["language zh-Hans", "theme light "]);
    expect(asked).toBe(true);
  });

  it("applies newer settings read after those handed over with the page", async () => {
    window.__TESSARY__ = { ...window.__TESSARY__!, settings: stored };
    shell.answers.set("get_settings", { value: { ...stored, appearance: "dark" } });
    const { result } = mount();
    await settle();
    expect(result.current[0]).toEqual({ ...stored, appearance: "dark" });
    expect(log).toEqual(["language zh-Hans", "theme light ", "language zh-Hans", "theme dark "]);
  });

  it("does nothing on update before the settings arrive, and after a failed load", async () => {
    shell.answers.set("get_settings", { error: "boom" });
    const view = mount();
    const { result } = view;
    await settle();
    await update(view, { appearance: "dark" });
    await settle();
    expect(result.current[0]).toBeNull();
    expect(commands()).toEqual(["get_settings"]);
    expect(log).toEqual([]);
    expect(toasts).toEqual([]);
  });

  it("applies an update at once, sends the whole merged object, then relabels the tray", async () => {
    const view = mount();
    const { result } = view;
    await settle();
    log = [];
    const release = hold_saves();
    const saved = start_update(view, { appearance: "dark", language: "en", shortcutTags: ["c"] });
    await settle();
    const merged = { ...stored, appearance: "dark", language: "en", shortcutTags: ["c"] };
    expect(log).toEqual(["language en", "theme dark "]);
    expect(result.current[0]).toEqual(merged);
    expect(shell.calls.some((call) => call.cmd === "save_settings")).toBe(false);
    release();
    await act(() => saved);
    const sent = shell.calls
      .filter((call) => ["save_settings", "localize_tray"].includes(call.cmd))
      .slice(-2);
    expect(sent).toEqual([
      { key: "key-123", cmd: "save_settings", args: { settings: merged } },
      { key: "key-123", cmd: "localize_tray", args: { english: true } },
    ]);
    expect(toasts).toEqual([]);
  });

  it("merges a second update made before the first save's reply", async () => {
    const view = mount();
    await settle();
    const release = hold_saves();
    const first = start_update(view, { appearance: "dark" });
    const second = start_update(view, { skinId: "tessary.paper" });
    release();
    await act(() => Promise.all([first, second]));
    const saves = shell.calls
      .filter((call) => call.cmd === "save_settings")
      .map((call) => call.args.settings);
    expect(saves).toEqual([
      { ...stored, appearance: "dark" },
      { ...stored, appearance: "dark", skinId: "tessary.paper" },
    ]);
  });

  it.each([
    ["the save", "save_settings"],
    ["the tray's relabelling after the save", "localize_tray"],
  ])("toasts the translated error and reloads when %s fails", async (_case, failing) => {
    const view = mount();
    const { result } = view;
    await settle();
    shell.answers.set(failing, { error: "快捷键不可用（可能已被其他应用占用）：busy" });
    await update(view, { appearance: "dark", hotkey: "Alt+X" });
    await settle();
    expect(toasts).toEqual(["translated 快捷键不可用（可能已被其他应用占用）：busy"]);
    expect(commands().filter((cmd) => cmd === "get_settings")).toHaveLength(2);
    expect(result.current[0]).toEqual(stored);
    expect(log.slice(-2)).toEqual(["language zh-Hans", "theme light "]);
  });

  it("works without a toast function", async () => {
    view = render_hook(() => use_settings(undefined, services));
    await settle();
    shell.answers.set("save_settings", { error: "bad" });
    await update(view, { appearance: "dark" });
    await settle();
    expect(view.result.current[0]).toEqual(stored);
  });

  it("ignores a failing tray relabelling after a load", async () => {
    shell.answers.set("localize_tray", { error: "no tray" });
    const { result } = mount();
    await settle();
    expect(result.current[0]).toEqual(stored);
    expect(toasts).toEqual([]);
  });

  it("reloads on every settings-changed until unmounted", async () => {
    const { result, unmount } = mount();
    await settle();
    const changed = { ...stored, language: "en" } as Settings;
    shell.answers.set("get_settings", { value: changed });
    deliver("settings-changed");
    await settle();
    expect(result.current[0]).toEqual(changed);
    expect(log.at(-2)).toBe("language en");
    unmount();
    view = undefined;
    await settle();
    deliver("settings-changed");
    await settle();
    expect(commands().filter((cmd) => cmd === "get_settings")).toHaveLength(2);
    expect(shell.calls.at(-1)?.cmd).toBe("plugin:event|unlisten");
  });
});

it("keeps its update function across redraws", async () => {
  const fn = vi.fn();
  installFakeShell().answers.set("get_settings", { value: stored });
  const hooked = render_hook(() => use_settings(fn, services));
  const first = hooked.result.current[1];
  await settle();
  expect(hooked.result.current[1]).toBe(first);
  hooked.unmount();
});
