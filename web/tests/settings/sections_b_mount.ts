// Mounts one settings section over the fake shell, with default settings and a recorded toast.
import { act, createElement, type ComponentType } from "react";
import { vi } from "vitest";
import type { LibraryInfo } from "../../main/api/library_types";
import type { Settings, SettingsPatch } from "../../main/api/settings_types";
import { installFakeShell, type Answer } from "../fake-shell";
import { settle } from "../foundations/render_hook";
import { render } from "../views/render";
import { make_info, make_settings } from "./fixtures";

// The sections' tests start from the system language and look, the pet on and comments off.
const default_settings: Settings = make_settings({
  language: "system",
  appearance: "system",
  petEnabled: true,
  commentsEnabled: false,
});

export function library_info(figures: Partial<LibraryInfo> = {}): LibraryInfo {
  return make_info({
    path: "/home/me/.local/share/com.tolvereen.tessary.desktop/Library",
    folders: [],
    version: "0.1.0",
    picturesDir: "",
    ...figures,
  });
}

export interface MountOptions {
  settings?: Partial<Settings>;
  info?: LibraryInfo | null;
  /** Replies of the fake shell by command, set before the section mounts. */
  answers?: Record<string, Answer | ((args: Record<string, unknown>) => Answer)>;
}

/**
 * Mounts the section with the settings page's four arguments. `update` merges its patch into the
 * settings and redraws, as the settings source does.
 */
/** Any section body; each takes a subset of the four arguments. */
export type SectionBody = ComponentType<any>;

export async function mount_section(body: SectionBody, options: MountOptions = {}) {
  const shell = installFakeShell();
  for (const [cmd, answer] of Object.entries(options.answers ?? {})) shell.answers.set(cmd, answer);
  const toasts: string[] = [];
  const patches: SettingsPatch[] = [];
  let settings: Settings = { ...default_settings, ...options.settings };
  const info = options.info === undefined ? library_info() : options.info;
  const element = () =>
    createElement(body, { settings, update, info, onToast: (text: string) => toasts.push(text) });
  const update = vi.fn(async (patch: SettingsPatch) => {
    patches.push(patch);
    settings = { ...settings, ...patch };
    view.rerender(element());
  });
  const view = render(element());
  await settle();
  return {
    ...view,
    shell,
    toasts,
    patches,
    calls: (cmd: string) => shell.calls.filter((call) => call.cmd === cmd),
    find: (selector: string) => view.container.querySelector<HTMLElement>(selector),
  };
}

/** The button whose text is exactly the given text. */
export function button(container: ParentNode, text: string): HTMLButtonElement {
  const found = [...container.querySelectorAll("button")].find(
    (b) => (b.textContent ?? "").trim() === text,
  );
  if (!found) throw new Error(`no button "${text}"`);
  return found;
}

/** The row whose title is the given text. */
export function row(container: ParentNode, title: string): HTMLElement {
  const found = [...container.querySelectorAll<HTMLElement>(".row")].find(
    (r) => r.querySelector(".row-title")?.textContent === title,
  );
  if (!found) throw new Error(`no row "${title}"`);
  return found;
}

export async function click(element: HTMLElement): Promise<void> {
  act(() => element.click());
  await settle();
}

/** Types a value into a controlled input or textarea as the user would. */
export async function type_into(
  element: HTMLInputElement | HTMLTextAreaElement,
  value: string,
): Promise<void> {
  const prototype = Object.getPrototypeOf(element) as object;
  const setter = Object.getOwnPropertyDescriptor(prototype, "value")!.set!;
  act(() => {
    setter.call(element, value);
    element.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await settle();
}
