// Mounts the app shell on a fake bridge set up for the capture roads: settings with a clipboard
// mode, the clipboard text at start, the start links, and captures the test can hold open.
import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import type { Item } from "../../main/api/library_types";
import { set_ui_language } from "../../main/i18n/language";
import { AppShell } from "../../main/shell/AppShell";
import { installFakeShell, type Answer } from "../fake-shell";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface OmniboxShellOptions {
  clipboardMode?: "ask" | "automatic" | "off";
  clipboard?: string | null;
  items?: Partial<Item>[];
  startLinks?: string[] | null;
  capture?: (args: Record<string, unknown>) => Answer;
}

function full_item(fields: Partial<Item>): Item {
  return {
    id: "item",
    url: "",
    title: "",
    text: "",
    sourceName: "文字",
    author: null,
    createdAt: "2026-01-01T00:00:00Z",
    status: "ready",
    error: null,
    assets: [],
    collection: "收件箱",
    tags: [],
    favorite: false,
    likeCount: null,
    commentCount: null,
    libraryDir: "/library",
    ...fields,
  };
}

export function mount_omnibox(options: OmniboxShellOptions = {}) {
  set_ui_language("zh-Hans");
  const shell = installFakeShell();
  shell.answers.set("get_settings", {
    value: {
      language: "zh-Hans",
      appearance: "light",
      skinId: "",
      clipboardMode: options.clipboardMode ?? "ask",
    },
  });
  shell.answers.set("list_items", { value: (options.items ?? []).map(full_item) });
  shell.answers.set("clipboard_text", { value: options.clipboard ?? null });
  shell.answers.set("plugin:deep-link|get_current", { value: options.startLinks ?? null });
  shell.answers.set("capture", options.capture ?? (() => ({ value: "new-id" })));
  shell.answers.set("capture_shortcut", { value: "text-id" });
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  act(() => root.render(createElement(AppShell)));

  const input = () => container.querySelector<HTMLInputElement>(".omnibox input");
  const button = () => container.querySelector<HTMLButtonElement>(".omnibox .capture-action");
  const clear = () => container.querySelector<HTMLButtonElement>(".omnibox .icon-btn");
  const type = (text: string) =>
    act(() => {
      const field = input()!;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, text);
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
  const key = (name: string) =>
    act(() => {
      input()!.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true }));
    });
  const sent = (cmd: string) => shell.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  const unmount = () => {
    act(() => root.unmount());
    container.remove();
  };
  return {
    shell,
    container,
    input,
    button,
    clear,
    type,
    key,
    sent,
    heading: () => container.querySelector("h1")?.textContent,
    toast: () => container.querySelector(".toast")?.textContent ?? null,
    unmount,
  };
}
