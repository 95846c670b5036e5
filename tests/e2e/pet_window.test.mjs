// The desktop pet window in the real program under X: a transparent, undecorated window kept above
// every workspace in the screen's corner, moved by dragging, reopened where it was left, and hidden
// (not closed) by hide_pet.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Session, exitCode, makeHome, waitFor } from "./webdriver.mjs";
import { xClipboard } from "./x-clipboard.mjs";

let home;
let session;

const x = (cmd, ...args) => execFileSync(cmd, args, { encoding: "utf8" });

function petWindowId() {
  try {
    return x("xdotool", "search", "--name", "^Tessary Pet$").trim().split("\n")[0] || null;
  } catch {
    return null; // none yet
  }
}

function geometry(id) {
  const info = x("xwininfo", "-id", id);
  const field = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return {
    x: field("Absolute upper-left X"),
    y: field("Absolute upper-left Y"),
    width: field("Width"),
    height: field("Height"),
    depth: field("Depth"),
    mapped: /Map State:\s+IsViewable/.test(info),
  };
}

function screen() {
  const info = x("xwininfo", "-root");
  return {
    width: Number(info.match(/Width:\s+(\d+)/)[1]),
    height: Number(info.match(/Height:\s+(\d+)/)[1]),
  };
}

const positionFile = () => join(home.dataHome, "com.tolvereen.tessary.desktop", "pet-position.json");

async function openPet() {
  session = await Session.open({ home });
  const id = await waitFor(petWindowId, { what: "the pet window" });
  await waitFor(() => geometry(id).mapped, { what: "the pet window mapped" });
  return id;
}

before(() => {
  home = makeHome({ settings: { petEnabled: true, trayEnabled: false, hotkeyEnabled: false } });
});

// Ends the program under test: with the pet on, closing the main window (as ending the session
// does) only hides it, and a program left running keeps this suite from ending.
const clipboard = xClipboard();
const setClipboard = (text) => clipboard.set(text);

async function itemCount() {
  const r = await session.invoke("list_items");
  assert.ok(r.ok, r.error);
  return r.value.length;
}

// Waits a bounded time for the library to hold `count` items; the count it holds then.
async function countReaching(count) {
  try {
    return await waitFor(async () => ((await itemCount()) === count ? count : 0), { timeout: 3000, what: `${count} items` });
  } catch {
    return itemCount();
  }
}

// A press as a hand makes it: down, 120 ms, up, without moving.
function humanClick(px, py) {
  x("xdotool", "mousemove", String(px), String(py));
  x("xdotool", "mousedown", "1", "sleep", "0.12", "mouseup", "1");
}

async function quitProgram() {
  try {
    await session.invoke("quit_app").catch(() => {});
    await waitFor(() => exitCode(home) !== null, { what: "the program to end" });
  } finally {
    await session.stop();
    session = null;
  }
}

after(async () => {
  clipboard.stop();
  if (session) await quitProgram();
});

test("the pet opens in the corner as a transparent undecorated window above all", async () => {
  const id = await openPet();
  const g = geometry(id);
  const s = screen();
  assert.equal(g.width, 96);
  assert.equal(g.height, 96);
  assert.equal(g.x, s.width - 96 - 32);
  assert.equal(g.y, s.height - 96 - 96);
  assert.equal(g.depth, 32);

  const props = x("xprop", "-id", id);
  const state = props.match(/_NET_WM_STATE\(ATOM\) = (.*)/)?.[1] ?? "";
  for (const flag of ["_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR"]) {
    assert.ok(state.includes(flag), `${flag} in ${state}`);
  }
  // Not resizable by the user: its smallest and largest sizes are its size.
  assert.match(props, /program specified minimum size: 96 by 96/);
  assert.match(props, /program specified maximum size: 96 by 96/);
  // Motif hints: decorations flag set, no decorations.
  const motif = props.match(/_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)/)?.[1] ?? "";
  assert.match(motif, /^0x2, 0x0, 0x0/);
});

test("every click on the pet captures the clipboard once, and a drag moves it without a capture", async () => {
  const id = petWindowId();
  const start = geometry(id);
  const before = await itemCount();
  const counts = [];
  for (let i = 1; i <= 5; i++) {
    await setClipboard(`https://x.com/pet/status/${100 + i}`);
    humanClick(start.x + 48, start.y + 48);
    counts.push(await countReaching(before + i));
  }
  assert.deepEqual(counts, [1, 2, 3, 4, 5].map((i) => before + i), "one capture per click");
  assert.deepEqual(geometry(id), start, "a click does not move the pet");

  await setClipboard("https://x.com/pet/status/200");
  x("xdotool", "mousemove", String(start.x + 48), String(start.y + 48));
  x("xdotool", "mousedown", "1");
  for (let i = 1; i <= 8; i++) {
    x("xdotool", "sleep", "0.03", "mousemove", String(start.x + 48 - i * 10), String(start.y + 48 - i * 5));
  }
  x("xdotool", "mouseup", "1");
  await waitFor(
    () => {
      const g = geometry(id);
      return g.x !== start.x || g.y !== start.y;
    },
    { what: "the pet window to move" },
  );
  await sleep(1500);
  assert.equal(await itemCount(), before + 5, "a drag captures nothing");

  // The click after a drag is a click again.
  const moved = geometry(id);
  assert.deepEqual([moved.x, moved.y], [start.x - 80, start.y - 40], "the pet followed the pointer");
  humanClick(moved.x + 48, moved.y + 48);
  assert.equal(await countReaching(before + 6), before + 6, "the click after the drag captures");
});

test("a drag moves the pet and the new place is saved and used at the next start", async () => {
  const id = petWindowId();
  const start = geometry(id);
  x("xdotool", "mousemove", String(start.x + 48), String(start.y + 48));
  x("xdotool", "mousedown", "1");
  for (let i = 1; i <= 10; i++) {
    x("xdotool", "mousemove", String(start.x + 48 - i * 20), String(start.y + 48 - i * 10));
  }
  x("xdotool", "mouseup", "1");
  // Where the pointer took it; on a busy machine the window gets there a step at a time.
  const moved = await waitFor(
    () => {
      const g = geometry(id);
      return g.x === start.x - 200 && g.y === start.y - 100 ? g : null;
    },
    { what: "the pet window to follow the pointer" },
  );
  const saved = await waitFor(
    () => {
      if (!existsSync(positionFile())) return null;
      const p = JSON.parse(readFileSync(positionFile(), "utf8"));
      return p.x === moved.x && p.y === moved.y ? p : null;
    },
    { what: "pet-position.json to hold the new place" },
  );
  assert.deepEqual(Object.keys(saved), ["x", "y"]);

  await quitProgram();
  const again = await openPet();
  const g = geometry(again);
  assert.equal(g.x, moved.x);
  assert.equal(g.y, moved.y);
});

test("hide_pet hides the window and turns the pet off on disk", async () => {
  const id = petWindowId();
  const r = await session.invoke("hide_pet");
  assert.ok(r.ok, r.error);
  assert.equal(r.value, null);
  await waitFor(() => !geometry(id).mapped, { what: "the pet window unmapped" });
  // Hidden, not closed.
  assert.equal(petWindowId(), id);
  const onDisk = JSON.parse(readFileSync(join(home.library, "settings.json"), "utf8"));
  assert.equal(onDisk.petEnabled, false);
});

// A pack of a wider pet: frames of 288 × 192 in the sheet's 8 × 9 grid.
function writePack() {
  const folder = join(home.home, "otter-pack");
  mkdirSync(folder, { recursive: true });
  writeFileSync(
    join(folder, "sheet.svg"),
    `<svg xmlns="http://www.w3.org/2000/svg" width="2304" height="1728"><rect width="2304" height="1728" fill="#8a6a4a" fill-opacity="0.8"/></svg>`,
  );
  x("rsvg-convert", "--format", "png", "--output", join(folder, "sheet.png"), join(folder, "sheet.svg"));
  x("cwebp", "-quiet", "-lossless", join(folder, "sheet.png"), "-o", join(folder, "spritesheet.webp"));
  writeFileSync(
    join(folder, "pet.json"),
    JSON.stringify({ format: "tessary-pet", id: "otter", displayName: "Otter", description: "A test pet", spritesheetPath: "spritesheet.webp" }),
  );
  const pack = join(home.home, "otter.tspet");
  x("zip", "-q", "-j", pack, join(folder, "pet.json"), join(folder, "spritesheet.webp"));
  return pack;
}

async function saveSettings(patch) {
  const current = await session.invoke("get_settings");
  assert.ok(current.ok, current.error);
  const saved = await session.invoke("save_settings", { settings: { ...current.value, ...patch } });
  assert.ok(saved.ok, saved.error);
}

test("an imported pet shows in the pet window, and after its deletion the bee comes back", async () => {
  const imported = await session.invoke("import_pet", { path: writePack() });
  assert.ok(imported.ok, imported.error);
  assert.equal(imported.value.reference, "local:otter");
  assert.deepEqual([imported.value.frameWidth, imported.value.frameHeight], [288, 192]);

  await saveSettings({ petEnabled: true, petReference: "local:otter" });
  const id = petWindowId();
  await waitFor(() => geometry(id).mapped && geometry(id).width === 144, { what: "the wider pet window" });
  assert.equal(geometry(id).height, 96);
  const config = await session.invoke("pet_config");
  assert.ok(config.value.spritesheet.startsWith("data:image/webp;base64,"));

  const deleted = await session.invoke("delete_pet", { reference: "local:otter" });
  assert.ok(deleted.ok, deleted.error);
  await saveSettings({ petReference: "" });
  await waitFor(() => geometry(id).width === 96, { what: "the bee's window size" });
  const back = await session.invoke("pet_config");
  assert.equal(back.value.reference, "builtin:tessary-honey-bee");
  assert.equal(back.value.spritesheet, null);
  const listed = await session.invoke("list_pets");
  assert.deepEqual(listed.value.map((pet) => pet.reference), ["builtin:tessary-honey-bee"]);
});

// Runs `body` in the pet window's page, then returns to the main page.
async function inPetPage(body) {
  const handles = await session.cmd("GET", "/window/handles");
  const main = await session.cmd("GET", "/window");
  let found = null;
  try {
    for (const handle of handles) {
      await session.cmd("POST", "/window", { handle });
      if ((await session.run(`return document.title;`)).value === "Tessary Pet") {
        found = await session.run(body);
        break;
      }
    }
  } finally {
    await session.cmd("POST", "/window", { handle: main });
  }
  assert.ok(found, "the pet page among the session's windows");
  assert.ok(found.ok, found.error);
  return found.value;
}

// The mapped popup menu windows on the screen (GTK draws a menu in a window of its own).
function popupMenus() {
  const ids = x("xwininfo", "-root", "-children")
    .split("\n")
    .map((line) => line.match(/^\s+(0x[0-9a-f]+)/)?.[1])
    .filter(Boolean);
  return ids.filter((id) => {
    try {
      return /_NET_WM_WINDOW_TYPE_POPUP_MENU/.test(x("xprop", "-id", id, "_NET_WM_WINDOW_TYPE")) && geometry(id).mapped;
    } catch {
      return false; // gone meanwhile
    }
  });
}

// Right-clicks the pet's middle until its menu shows (on a busy machine a click that comes while
// the window is still settling at a new size can be lost); the menu's window.
async function openMenu(g) {
  let clicked = 0;
  return waitFor(
    () => {
      const shown = popupMenus();
      if (shown.length === 1) return shown[0];
      if (Date.now() - clicked > 2000) {
        x("xdotool", "mousemove", String(g.x + g.width / 2), String(g.y + g.height / 2), "click", "3");
        clicked = Date.now();
      }
      return null;
    },
    { what: "the pet's menu open" },
  );
}

test("the pet's menu opens at its own size on the screen at every pet size, and Escape or an entry closes it", async () => {
  const id = petWindowId();
  const s = screen();
  const menuSizes = {};
  for (const language of ["en", "zh-Hans"]) {
    for (const [petSize, side] of [
      ["small", 72],
      ["large", 128],
    ]) {
      await saveSettings({ petEnabled: true, petSize, language });
      await waitFor(() => geometry(id).mapped && geometry(id).width === side, { what: `the ${petSize} pet window` });
      const english = language === "en";
      await waitFor(async () => (await inPetPage(`return document.getElementById("sprite").title;`)).includes(english ? "click to capture" : "点击采集"), {
        what: `the pet's ${language} texts`,
      });
      const where = `${petSize} pet, ${language}`;
      const g = geometry(id);
      const items = await itemCount();

      const menu = geometry(await openMenu(g));
      assert.ok(menu.x >= 0 && menu.y >= 0 && menu.x + menu.width <= s.width && menu.y + menu.height <= s.height, `${where}: the menu ${JSON.stringify(menu)} lies on the ${s.width} × ${s.height} screen`);
      // Four rows, each at least as high as an 11 px line: the menu is not scaled to the pet.
      assert.ok(menu.height >= 4 * 14.85, `${where}: the menu is ${menu.height} px high`);
      (menuSizes[language] ??= []).push([menu.width, menu.height]);
      x("xdotool", "key", "Escape");
      await waitFor(() => popupMenus().length === 0, { what: `${where}: the menu closed by Escape` });
      await sleep(500);
      assert.equal(await itemCount(), items, `${where}: Escape chose nothing`);
      // The menu took the right button's release; a click on the pet is a click again.
      await setClipboard(`https://x.com/pet/status/${300 + side}${english ? 1 : 2}`);
      humanClick(g.x + g.width / 2, g.y + g.height / 2);
      assert.equal(await countReaching(items + 1), items + 1, `${where}: the click after the menu captures`);

      // Down to the third entry, "Hide desktop pet", and Enter.
      await openMenu(g);
      x("xdotool", "key", "Down", "Down", "Down", "Return");
      await waitFor(() => !geometry(id).mapped, { what: `${where}: the pet hidden from its menu` });
      assert.equal(popupMenus().length, 0);
      assert.equal(JSON.parse(readFileSync(join(home.library, "settings.json"), "utf8")).petEnabled, false);
      const after = geometry(id);
      assert.deepEqual([after.x, after.y], [g.x, g.y], `${where}: the pet stayed in place`);
    }
  }
  // The same menu whatever the pet's size.
  for (const [language, sizes] of Object.entries(menuSizes)) {
    assert.deepEqual(sizes[0], sizes[1], `${language}: the menu at the small and the large pet`);
  }
});
