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

// Runs `body` in the pet window's page, then returns to the main page.
async function inPetPage(session, body) {
  const handles = await session.cmd("GET", "/window/handles");
  const main = await session.cmd("GET", "/window");
  try {
    for (const handle of handles) {
      await session.cmd("POST", "/window", { handle });
      if ((await session.run(`return document.title;`)).value === "Tessary Pet") {
        const r = await session.run(body);
        assert.ok(r.ok, r.error);
        return r.value;
      }
    }
  } finally {
    await session.cmd("POST", "/window", { handle: main });
  }
  throw new Error("the pet page is not among the session's windows");
}

// The pointer as a user moves it: through weston's own window on the suite's X server.
const outer = (...args) => execFileSync("xdotool", args, { encoding: "utf8" });

// Where the pet's middle is on the suite's X server. Weston places a Wayland window where it likes
// and tells no one: the pointer sweeps weston's window, in steps under the pet's size, until the pet
// page sees it.
async function findPet(session) {
  const tree = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
  const found = tree.match(/"Weston Compositor[^"]*":.*?\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+?(-?\d+)\+?(-?\d+)/);
  assert.ok(found, `weston's window among ${tree}`);
  const [width, height, ox, oy] = found.slice(1).map(Number);
  await inPetPage(session, `window.__seen = null; addEventListener("pointermove", (e) => (window.__seen = [e.clientX, e.clientY, innerWidth, innerHeight])); return true;`);
  const seen = () => inPetPage(session, `return window.__seen;`);
  const step = 40;
  for (let y = step / 2; y < height; y += step) {
    outer(...Array.from({ length: Math.floor(width / step) }, (_, i) => ["mousemove", String(ox + step / 2 + i * step), String(oy + y), "sleep", "0.01"]).flat());
    if (!(await seen())) continue;
    for (let x = step / 2; x < width; x += step) {
      await inPetPage(session, `window.__seen = null; return true;`);
      outer("mousemove", String(ox + x), String(oy + y), "sleep", "0.05");
      const at = await seen();
      if (!at) continue;
      const [cx, cy, w, h] = at;
      return { x: ox + x - cx + Math.round(w / 2), y: oy + y - cy + Math.round(h / 2) };
    }
  }
  throw new Error("the pet is nowhere in weston's window");
}

// Right-click on the pet, then Down to "Hide desktop pet" and Enter: the pet is turned off.
for (const [session_kind, waylandOnly] of [
  ["beside an X display (XWayland)", false],
  ["on Wayland alone", true],
]) {
  test(`${session_kind} the pet's menu opens at the pointer and its entries work`, { skip, timeout: 180000 }, async () => {
    const home = desktopHome({ petEnabled: true, trayEnabled: false, hotkeyEnabled: false, language: "en" }, { waylandOnly });
    const env = waylandOnly ? { WAYLAND_DISPLAY: socket } : { WAYLAND_DISPLAY: socket, DISPLAY: xwayland };
    const session = await Session.open({ home, env });
    try {
      await waitFor(async () => (await inPetPage(session, `return document.getElementById("sprite").title;`)).includes("click to capture"), { what: "the pet's texts" });
      const pet = await findPet(session);
      let hidden = false;
      // A right-click that comes while weston still settles the window can be lost: asked again.
      for (let attempt = 0; attempt < 5 && !hidden; attempt++) {
        outer("mousemove", String(pet.x), String(pet.y), "sleep", "0.2", "click", "3", "sleep", "1", "key", "Down", "Down", "Down", "Return");
        hidden = await waitFor(async () => (await session.invoke("get_settings")).value.petEnabled === false, { what: "the pet turned off", timeout: 5000 }).catch(() => false);
      }
      assert.ok(hidden, "Hide desktop pet, chosen from the menu, turned the pet off");
      assert.doesNotMatch(stderrOf(home), /CRITICAL|WARNING/);
    } finally {
      await quit(session, home);
    }
  });
}
