// Mounts the app shell on a fake bridge and gives the pieces the tests look at.
import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import type { Item } from "../../main/api/library_types";
import { set_ui_language } from "../../main/i18n/language";
import { AppShell } from "../../main/shell/AppShell";
import { load_viewer } from "../../main/viewer/LazyItemViewer";
import { installFakeShell } from "../fake-shell";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// The settings view and the viewer, which the page loads when first needed, loaded here once: a
// test then finds them in place however long the first load takes on a busy machine.
await Promise.all([import("../../main/settings/SettingsView"), load_viewer()]);

export function item(id: string, collection: string, favorite = false): Item {
  return {
    id,
    url: `https://x.com/u/status/${id}`,
    title: `Note ${id}`,
    text: "",
    sourceName: "X",
    author: null,
    createdAt: "2026-11-01T12:00:00.000Z",
    status: "ready",
    error: null,
    assets: [],
    collection,
    tags: [],
    favorite,
    likeCount: null,
    commentCount: null,
    libraryDir: "/library",
  };
}

export interface ShellOptions {
  language?: string;
  items?: Item[];
  /** The failure get_settings answers with instead of settings. */
  settingsError?: string;
}

export function mount_shell(options: ShellOptions = {}) {
  // The language is page-wide; each mount starts from Chinese.
  set_ui_language("zh-Hans");
  const shell = installFakeShell();
  const settings = { language: options.language ?? "zh-Hans", appearance: "light", skinId: "" };
  shell.answers.set(
    "get_settings",
    options.settingsError !== undefined ? { error: options.settingsError } : { value: settings },
  );
  shell.answers.set("list_items", { value: options.items ?? [] });
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  act(() => root.render(createElement(AppShell)));
  const heading = () => container.querySelector("h1")?.textContent;
  const count = () => container.querySelector(".heading span")?.textContent ?? null;
  const toast = () => container.querySelector(".toast")?.textContent ?? null;
  const unmount = () => {
    act(() => root.unmount());
    container.remove();
  };
  return { shell, container, heading, count, toast, unmount };
}

/** Presses a key on the window; gives whether the default action was prevented. */
export function press(key: string, modifiers: { ctrlKey?: boolean; metaKey?: boolean } = {}) {
  const event = new KeyboardEvent("keydown", { key, cancelable: true, ...modifiers });
  act(() => {
    window.dispatchEvent(event);
  });
  return event.defaultPrevented;
}
