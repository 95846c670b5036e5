import { beforeEach, expect, it, vi } from "vitest";
import { installFakeShell } from "./fake-shell";
import { getCurrentWindow } from "../shared/window";

let shell: ReturnType<typeof installFakeShell>;

beforeEach(() => {
  shell = installFakeShell("pet", "pet-key");
});

it("acts on the current window through the window operations", async () => {
  shell.answers.set("plugin:window|outer_position", { value: { x: 40, y: -12 } });
  const win = getCurrentWindow();
  expect(win.label).toBe("pet");

  await win.setTheme("dark");
  await win.setTheme(null);
  await win.startDragging();
  await win.toggleMaximize();
  expect(await win.outerPosition()).toEqual({ x: 40, y: -12 });
  await win.setPosition({ x: 10.5, y: 20 });

  expect(shell.calls.map(({ key, cmd, args }) => [key, cmd, args])).toEqual([
    ["pet-key", "plugin:window|set_theme", { theme: "dark" }],
    ["pet-key", "plugin:window|set_theme", { theme: null }],
    ["pet-key", "plugin:window|start_dragging", {}],
    ["pet-key", "plugin:window|toggle_maximize", {}],
    ["pet-key", "plugin:window|outer_position", {}],
    ["pet-key", "plugin:window|set_position", { x: 10.5, y: 20 }],
  ]);
});

it("reports window moves through the window-moved event", async () => {
  shell.answers.set("plugin:event|listen", { value: 3 });
  const moved = vi.fn();
  const stop = await getCurrentWindow().onMoved(moved);
  window.__TESSARY_DELIVER__!({ event: "window-moved", payload: { x: 5, y: 6 } });
  await stop();
  expect(moved).toHaveBeenCalledWith({ event: "window-moved", payload: { x: 5, y: 6 } });
  expect(shell.calls.map((c) => [c.cmd, c.args])).toEqual([
    ["plugin:event|listen", { event: "window-moved" }],
    ["plugin:event|unlisten", { event: "window-moved", id: 3 }],
  ]);
});

it("rejects with the shell's refusal text", async () => {
  shell.answers.set("plugin:window|set_theme", {
    error: "plugin:window|set_theme not allowed on window `pet`",
  });
  await expect(getCurrentWindow().setTheme("light")).rejects.toBe(
    "plugin:window|set_theme not allowed on window `pet`",
  );
});
