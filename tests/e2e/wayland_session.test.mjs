// Tessary on a Wayland desktop: weston with XWayland, nested in the suite's X server so that it has a
// seat (a keyboard and a pointer) as a desktop has. With an X display there (DISPLAY and
// WAYLAND_DISPLAY both set) the program runs on X11 through XWayland: its windows are X11 windows,
// the pet opens at its saved place, and the clipboard watcher sees other X programs' copies. With
// Wayland alone it starts, its page works, and each facility that needs X11 says so on standard
// error, with no GTK critical.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, exitCode, makeHome, waitFor } from "./webdriver.mjs";
import { xClipboard } from "./x-clipboard.mjs";

const haveWeston = existsSync("/usr/bin/weston") && existsSync("/usr/bin/Xwayland");
const skip = haveWeston ? false : "weston and Xwayland are not installed (scripts/install-deps.sh installs them)";
const socket = "tessary-wayland";
let weston;
let westonLog = "";
let xwayland; // the XWayland display, ":N"

before(async () => {
  if (!haveWeston) return;
  weston = spawn("weston", ["--backend=x11-backend.so", "--xwayland", `--socket=${socket}`, "--idle-time=0", "--width=1400", "--height=1000"], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  weston.stdout.on("data", (d) => (westonLog += d));
  weston.stderr.on("data", (d) => (westonLog += d));
  xwayland = await waitFor(() => westonLog.match(/xserver listening on display (:\d+)/)?.[1], { what: `weston with XWayland: ${westonLog}` });
  await waitFor(() => existsSync(join(process.env.XDG_RUNTIME_DIR, socket)), { what: "the Wayland socket" });
});

let clipboard; // another X program's clipboard on XWayland
after(() => {
  clipboard?.stop();
  weston?.kill();
});

// A home whose launcher keeps the program's standard error, and starts it without DISPLAY when
// `waylandOnly`.
function desktopHome(settings, { waylandOnly = false } = {}) {
  const home = makeHome({ settings });
  home.stderr = join(home.home, "stderr.txt");
  const unset = waylandOnly ? "unset DISPLAY\n" : "";
  writeFileSync(home.launcher, `#!/bin/sh\n${unset}"${process.env.TESSARY_BINARY}" "$@" 2>>"${home.stderr}"\necho $? > "${home.exitFile}"\n`);
  return home;
}
const stderrOf = (home) => (existsSync(home.stderr) ? readFileSync(home.stderr, "utf8") : "");

async function quit(session, home) {
  try {
    await session.invoke("quit_app").catch(() => {});
    await waitFor(() => exitCode(home) !== null, { what: "the program to end" });
  } finally {
    await session.stop();
  }
}

const onXWayland = (...args) => execFileSync("xdotool", args, { encoding: "utf8", env: { ...process.env, DISPLAY: xwayland } });

// Where a window stands on the XWayland screen: weston moves the X window with its surface.
function placeOnXWayland(id) {
  const info = execFileSync("xwininfo", ["-id", id], { encoding: "utf8", env: { ...process.env, DISPLAY: xwayland } });
  const field = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return { x: field("Absolute upper-left X"), y: field("Absolute upper-left Y") };
}

test("with an X display beside Wayland the windows are X11 windows, the pet opens where it was left, and other X programs' links are captured", { skip, timeout: 120000 }, async () => {
  const home = desktopHome({ petEnabled: true, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "automatic" });
  const saved = { x: 437, y: 291 };
  writeFileSync(join(home.dataHome, "com.tolvereen.tessary.desktop", "pet-position.json"), JSON.stringify(saved));
  const session = await Session.open({ home, env: { WAYLAND_DISPLAY: socket, DISPLAY: xwayland } });
  try {
    await waitFor(() => onXWayland("search", "--onlyvisible", "--name", "^Tessary$").trim(), { what: "the main window on XWayland" });
    const pet = await waitFor(() => onXWayland("search", "--onlyvisible", "--name", "^Tessary Pet$").trim(), { what: "the pet window on XWayland" });
    // Weston shows the window a moment after XWayland maps it, and only then moves the X window.
    const place = () => placeOnXWayland(pet);
    await waitFor(() => place().x === saved.x && place().y === saved.y, { what: `the pet at its saved place, ${JSON.stringify(saved)}`, timeout: 5000 }).catch(() => {});
    assert.deepEqual(place(), saved, "the pet opens at its saved place");

    const link = "https://x.com/wayland/status/4242";
    clipboard = xClipboard({ ...process.env, DISPLAY: xwayland });
    await clipboard.set(link);
    await waitFor(
      async () => {
        const r = await session.invoke("list_items");
        return r.ok && r.value.some((item) => item.url === link);
      },
      { what: "the copied link in the library", timeout: 10000 },
    );
    assert.doesNotMatch(stderrOf(home), /CRITICAL|WARNING|X11 display/);
  } finally {
    await quit(session, home);
  }
});

test("on Wayland alone the program starts, its page works, and each X11 facility says why it is off", { skip, timeout: 120000 }, async () => {
  // The tray and the shortcut on, as they are by default.
  const home = desktopHome({ petEnabled: true, trayEnabled: true, hotkeyEnabled: true }, { waylandOnly: true });
  const session = await Session.open({ home, env: { WAYLAND_DISPLAY: socket } });
  try {
    const settings = await session.invoke("get_settings");
    assert.ok(settings.ok, settings.error);
    const text = await session.run(`return document.body.innerText;`);
    assert.match(text.value, /Tessary/);
    // The tray's line comes once the indicator has given up waiting for a host.
    const stderr = await waitFor(() => {
      const s = stderrOf(home);
      return /clipboard watcher/.test(s) && s.trim().split("\n").length >= 4 && s;
    }, { what: "four lines on standard error" });
    assert.doesNotMatch(stderr, /CRITICAL|WARNING/);
    assert.deepEqual(stderr.trim().split("\n").sort(), [
      "tessary: the clipboard watcher sees copies made in other programs only while a Tessary window has focus: reading them at any time needs an X11 display",
      "tessary: the global shortcut is off: global shortcuts need an X11 display",
      "tessary: the tray icon shows only on a desktop that shows AppIndicator icons: an icon on other trays needs an X11 display",
      "tessary: window `pet` cannot be placed or kept above other windows: that needs an X11 display",
    ]);
  } finally {
    await quit(session, home);
  }
});
