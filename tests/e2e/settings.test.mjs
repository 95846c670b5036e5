// Saving settings from the page in the real program: the tray, the global shortcut and the app
// icon follow the saved values, "settings-changed" reaches the page, and the window commands
// answer.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor, exitCode } from "./webdriver.mjs";

let home;
let session;

before(async () => {
  home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  session = await Session.open({ home });
  // Count the "settings-changed" events the page receives.
  const r = await session.run(
    `window.__settingsChanged = 0;
     await (await import(args[0])).listen("settings-changed", () => { window.__settingsChanged += 1; });
     return true;`,
    await session.moduleUrl(),
  );
  assert.ok(r.ok, r.error);
});

after(async () => {
  if (session) await session.stop();
});

async function changedCount() {
  return (await session.run(`return window.__settingsChanged;`)).value;
}

async function saveWith(patch) {
  const current = await session.invoke("get_settings");
  assert.ok(current.ok, current.error);
  return session.invoke("save_settings", { settings: { ...current.value, ...patch } });
}

test("save_settings applies the tray, the shortcut and the app icon and tells the page", async () => {
  const before = await changedCount();
  const saved = await saveWith({ trayEnabled: true, hotkeyEnabled: true, hotkey: "CommandOrControl+Alt+Shift+F8", appIcon: "Night" });
  assert.ok(saved.ok, saved.error);
  assert.equal(saved.value, null);
  await waitFor(async () => (await changedCount()) > before, { what: "settings-changed" });

  const settings = await session.invoke("get_settings");
  assert.ok(settings.ok, settings.error);
  assert.equal(settings.value.trayEnabled, true);
  assert.equal(settings.value.hotkeyEnabled, true);
  assert.equal(settings.value.hotkey, "CommandOrControl+Alt+Shift+F8");
  assert.equal(settings.value.appIcon, "Night");
  const onDisk = JSON.parse(readFileSync(join(home.library, "settings.json"), "utf8"));
  assert.equal(onDisk.hotkey, "CommandOrControl+Alt+Shift+F8");
  assert.equal(onDisk.appIcon, "Night");
  assert.equal(onDisk.trayEnabled, true);

  // The tray now exists: its menu follows the page's language.
  for (const english of [true, false]) {
    const r = await session.invoke("localize_tray", { english });
    assert.ok(r.ok, r.error);
    assert.equal(r.value, null);
  }
});

test("a shortcut that cannot be registered is stored and reported", async () => {
  const before = await changedCount();
  const saved = await saveWith({ hotkey: "Ctrl+Nothing" });
  assert.equal(saved.ok, false);
  assert.equal(saved.error, '快捷键不可用（可能已被其他应用占用）：shortcut "Ctrl+Nothing": key "Nothing" is not recognised');
  await waitFor(async () => (await changedCount()) > before, { what: "settings-changed" });
  const settings = await session.invoke("get_settings");
  assert.equal(settings.value.hotkey, "Ctrl+Nothing");
  // Turning the tray off again and the icon back to the product icon is a plain save.
  const back = await saveWith({ trayEnabled: false, appIcon: "" });
  assert.ok(back.ok, back.error);
  assert.equal((await session.invoke("get_settings")).value.trayEnabled, false);
});

test("show_main_window answers null and quit_app ends the program with code 0", async () => {
  const shown = await session.invoke("show_main_window");
  assert.ok(shown.ok, shown.error);
  assert.equal(shown.value, null);
  await session.invoke("quit_app").catch(() => {});
  const code = await waitFor(() => exitCode(home) !== null && { code: exitCode(home) }, {
    what: "the program to exit",
  });
  assert.equal(code.code, 0);
});
