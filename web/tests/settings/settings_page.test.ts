import { act } from "react";
import { afterEach, expect, it, vi } from "vitest";
import { settle } from "../foundations/render_hook";
import { mount_shell, press } from "../shell/mount_shell";
import { make_settings } from "./fixtures";

let unmount: (() => void) | undefined;
afterEach(() => {
  unmount?.();
  unmount = undefined;
});

// The whole page mounts here, which can take a while on a busy machine.
it("opens the settings page on the general section at every visit", async () => {
  const page = mount_shell();
  unmount = page.unmount;
  page.shell.answers.set("get_settings", { value: make_settings() });
  page.shell.answers.set("list_skins", { value: [] });
  page.shell.answers.set("list_pets", { value: [] });
  await settle();
  press(",", { ctrlKey: true });
  await settle();
  const active = () => page.container.querySelector(".settings-nav-item.active")?.textContent;
  // The settings view is loaded when first shown.
  await vi.waitFor(() => expect(active()).toBe("通用"), { timeout: 10_000 });
  const about = [...page.container.querySelectorAll<HTMLButtonElement>(".settings-nav-item")].at(-1)!;
  act(() => about.click());
  expect(active()).toBe("关于 Tessary");
  press("1", { ctrlKey: true });
  await settle();
  expect(page.container.querySelector(".settings-layout")).toBeNull();
  press(",", { ctrlKey: true });
  await settle();
  expect(active()).toBe("通用");
}, 30_000);
