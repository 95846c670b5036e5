// The main window on an X desktop as a user meets it in the first minutes: real pointer clicks
// (xdotool) on the window's drag areas and its page, the tray icon on a tray that takes only XEmbed
// icons, and a standard error that stays empty through a first start, the tray and the file
// dialogs.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Session, exitCode, makeHome, waitFor } from "./webdriver.mjs";

const quiet = { petEnabled: false, trayEnabled: false, hotkeyEnabled: false };
const x = (cmd, ...args) => execFileSync(cmd, args, { encoding: "utf8" });

const sessions = [];
let tray; // an XEmbed tray (trayer), while a test runs one
after(async () => {
  tray?.kill();
  for (const s of sessions) {
    // With the pet on, closing the main window only hides it: the program ends by quit_app.
    await s.invoke("quit_app").catch(() => {});
    await s.stop();
  }
});

// A home whose launcher keeps the program's standard error in a file of its own.
function homeWithStderr(options) {
  const home = makeHome(options);
  home.stderr = join(home.home, "stderr.txt");
  writeFileSync(home.launcher, `#!/bin/sh\n"${process.env.TESSARY_BINARY}" "$@" 2>>"${home.stderr}"\necho $? > "${home.exitFile}"\n`);
  return home;
}
const stderrOf = (home) => (existsSync(home.stderr) ? readFileSync(home.stderr, "utf8") : "");

async function open(home) {
  const session = await Session.open({ home });
  sessions.push(session);
  return session;
}

function mainWindowId() {
  return x("xdotool", "search", "--onlyvisible", "--name", "^Tessary$").trim().split("\n")[0];
}

function geometry(id) {
  const info = x("xwininfo", "-id", id);
  const field = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return { x: field("Absolute upper-left X"), y: field("Absolute upper-left Y") };
}

test("a 0 ms click on the header's empty part leaves the window in place and the page usable", { timeout: 90000 }, async () => {
  const home = makeHome({ settings: quiet });
  const session = await open(home);
  const id = await waitFor(mainWindowId, { what: "the main window" });
  const start = geometry(id);
  // A point of the header where the press reaches the drag area itself, not a control in it.
  const spot = await session.run(`
    const header = document.querySelector("header.header");
    const r = header.getBoundingClientRect();
    for (let y = Math.ceil(r.top) + 2; y < r.bottom; y += 4)
      for (let x = Math.ceil(r.right) - 4; x > r.left; x -= 4)
        if (document.elementFromPoint(x, y) === header) return { x, y };
    return null;`);
  assert.ok(spot.ok && spot.value, `an empty part of the header: ${JSON.stringify(spot)}`);
  x("xdotool", "mousemove", String(start.x + spot.value.x), String(start.y + spot.value.y), "click", "1");
  await sleep(500);
  // Were the window stuck to the pointer, it would follow it now.
  x("xdotool", "mousemove", String(start.x + 500), String(start.y + 400));
  await sleep(500);
  assert.deepEqual(geometry(id), start, "the window did not move");

  const entry = await session.run(`
    const b = [...document.querySelectorAll(".nav > .nav-item")].find((e) => !e.classList.contains("active"));
    const r = b.getBoundingClientRect();
    return { page: b.dataset.page, x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
  assert.ok(entry.ok, entry.error);
  x("xdotool", "mousemove", String(start.x + entry.value.x), String(start.y + entry.value.y));
  x("xdotool", "mousedown", "1", "sleep", "0.08", "mouseup", "1");
  await waitFor(
    async () => (await session.run(`return document.querySelector(".nav-item.active")?.dataset.page;`)).value === entry.value.page,
    { what: `the page ${entry.value.page}`, timeout: 5000 },
  );
  assert.deepEqual(geometry(id), start, "the window did not move");
});

// The program's window that the tray has taken in (its parent is not the root window), or null.
function embeddedTrayIcon() {
  let ids = [];
  try {
    ids = x("xdotool", "search", "--onlyvisible", "--name", "^Tessary$").trim().split("\n");
  } catch {
    return null; // none yet
  }
  return ids.find((id) => !/Parent window id: \S+ \(the root window\)/.test(x("xwininfo", "-children", "-id", id))) ?? null;
}

test("on a tray that takes only XEmbed icons the icon shows, its menu works, and nothing is written to standard error", { timeout: 120000 }, async () => {
  tray = spawn("trayer", ["--edge", "bottom", "--height", "24"], { stdio: "ignore" });
  try {
    await waitFor(() => x("xdotool", "search", "--onlyvisible", "--class", "trayer").trim(), { what: "the tray" });
    const home = homeWithStderr({ settings: { ...quiet, trayEnabled: true } });
    await open(home);
    // With no StatusNotifier host on the session bus, the icon goes to the XEmbed tray.
    const icon = await waitFor(embeddedTrayIcon, { what: "the icon in the tray" });
    await waitFor(() => /Map State:\s+IsViewable/.test(x("xwininfo", "-id", icon)), { what: "the icon shown" });
    await sleep(1500);
    assert.equal(stderrOf(home), "");

    // Its menu: a click opens it, and its last entry ("退出") ends the program.
    const at = geometry(icon);
    x("xdotool", "mousemove", String(at.x + 8), String(at.y + 8), "click", "1");
    await sleep(800);
    x("xdotool", "key", "--delay", "100", "Up", "Return");
    await waitFor(() => exitCode(home) !== null, { what: "the program to end by the tray menu" });
    assert.equal(exitCode(home), 0);
    assert.equal(stderrOf(home), "");
  } finally {
    tray.kill();
    tray = null;
  }
});

test("a first start with no library folder writes nothing to standard error", { timeout: 90000 }, async () => {
  const home = homeWithStderr();
  rmSync(home.library, { recursive: true, force: true });
  const session = await open(home);
  const r = await session.invoke("get_settings");
  assert.ok(r.ok, r.error);
  await sleep(1500);
  assert.equal(stderrOf(home), "");
});

// The visible windows now, but the 1 × 1 ones GTK keeps out of sight.
function visibleWindows() {
  let ids = [];
  try {
    ids = x("xdotool", "search", "--onlyvisible", "--name", "").trim().split("\n").filter(Boolean);
  } catch {
    // none
  }
  return ids.filter((id) => !/Width: 1\n/.test(x("xwininfo", "-id", id)));
}

// The titles of the dialogs useDialog opened, in order.
const dialogTitles = [];

// Opens a file dialog from the page, and answers it from the keyboard as a user would: `keys` go
// to the dialog (xdotool key arguments, or text to type after a colon). Gives the dialog's answer.
async function useDialog(session, command, options, keys) {
  const before = new Set(visibleWindows());
  const started = await session.run(
    `const m = await import(args[0]);
     window.__dialog = null;
     m.invoke(args[1], args[2]).then((value) => (window.__dialog = { value }), (error) => (window.__dialog = { error: String(error) }));
     return true;`,
    await session.moduleUrl(),
    command,
    options,
  );
  assert.ok(started.ok, started.error);
  const dialog = await waitFor(() => visibleWindows().find((id) => !before.has(id)), { what: "the dialog", timeout: 10000 });
  await sleep(500);
  dialogTitles.push(x("xdotool", "getwindowname", dialog).trim());
  x("xdotool", "windowfocus", "--sync", dialog);
  for (const key of keys) {
    if (key.startsWith(":")) x("xdotool", "type", "--delay", "20", key.slice(1));
    else x("xdotool", "key", "--delay", "50", key);
    await sleep(200);
  }
  try {
    const answer = await waitFor(async () => (await session.run(`return window.__dialog;`)).value, { what: "the dialog's answer", timeout: 5000 });
    assert.equal(answer.error, undefined);
    return answer.value;
  } catch (e) {
    // Still open: close it, so that the page can go on, and fail.
    x("xdotool", "windowfocus", dialog, "key", "Escape");
    throw new Error(`${e.message}; standard error: ${stderrOf(session.home)}`);
  }
}

test("the file dialogs open in the home folder, then where that kind of file was last taken from, and say nothing on standard error", { timeout: 120000 }, async () => {
  const home = homeWithStderr({ settings: quiet });
  const sub = join(home.home, "exports");
  mkdirSync(sub);
  for (const file of [join(home.home, "probe.zip"), join(sub, "probe.zip"), join(home.home, "notes.txt")]) writeFileSync(file, "x");
  const session = await open(home);
  const zips = { multiple: false, filters: [{ name: "ZIP", extensions: ["zip"] }] };
  const byName = ["ctrl+l", ":probe.zip", "Return"];

  // First use: the home folder, not the folder the program was started from.
  assert.equal(await useDialog(session, "plugin:dialog|open", zips, byName), join(home.home, "probe.zip"));
  assert.equal(await useDialog(session, "plugin:dialog|open", zips, ["ctrl+l", `:${join(sub, "probe.zip")}`, "Return"]), join(sub, "probe.zip"));
  // The same kind of dialog again: where the last one was taken from.
  assert.equal(await useDialog(session, "plugin:dialog|open", zips, byName), join(sub, "probe.zip"));
  // Another purpose keeps its own place: the home folder.
  assert.equal(await useDialog(session, "plugin:dialog|open", { multiple: false }, ["ctrl+l", ":notes.txt", "Return"]), join(home.home, "notes.txt"));
  // A save dialog given only a file name.
  assert.equal(await useDialog(session, "plugin:dialog|save", { defaultPath: "tessary-export.zip", filters: zips.filters }, ["Return"]), join(home.home, "tessary-export.zip"));
  assert.equal(await useDialog(session, "plugin:dialog|open", { directory: true, multiple: false }, ["ctrl+l", `:${sub}/`, "Return"]), sub);
  // A path typed through a folder that does not exist, then typed anew.
  const missing = ["ctrl+l", `:${join(home.home, "nothere")}/`, ":probe-of-a-zip", "ctrl+a", `:${join(home.home, "probe.zip")}`, "Return"];
  assert.equal(await useDialog(session, "plugin:dialog|open", zips, missing), join(home.home, "probe.zip"));
  await sleep(500);
  assert.equal(stderrOf(home), "");
  // Dialogs given no title are named for the program, not by its file name "tessary".
  assert.deepEqual(new Set(dialogTitles), new Set(["Tessary"]));
});
