// Mounts the settings page on a fake bridge, with the replies its sections ask for at mount.
import { createElement } from "react";
import { vi } from "vitest";
import type { Settings, SettingsPatch } from "../../main/api/settings_types";
import { SettingsView } from "../../main/settings/SettingsView";
import { installFakeShell, type Answer } from "../fake-shell";
import { settle } from "../foundations/render_hook";
import { render } from "../views/render";
import { make_info, make_settings } from "./fixtures";

/** Replies by command name that replace the defaults. */
export type Replies = Record<string, Answer | ((args: Record<string, unknown>) => Answer)>;

export async function mount_settings(overrides: Partial<Settings> = {}, replies: Replies = {}) {
  const shell = installFakeShell();
  shell.answers.set("library_info", { value: make_info() });
  shell.answers.set("list_skins", { value: [] });
  shell.answers.set("skins_directory", { value: "" });
  shell.answers.set("list_pets", { value: [] });
  shell.answers.set("pets_directory", { value: "" });
  for (const [command, reply] of Object.entries(replies)) shell.answers.set(command, reply);
  const toasts: string[] = [];
  const onToast = (text: string) => toasts.push(text);
  let settings = make_settings(overrides);
  const update = vi.fn(async (patch: SettingsPatch) => {
    settings = { ...settings, ...patch };
    view.rerender(createElement(SettingsView, { settings, update, onToast }));
  });
  const view = render(createElement(SettingsView, { settings, update, onToast }));
  await settle();
  const current = () => settings;
  return { shell, view, update, toasts, container: view.container, current };
}
