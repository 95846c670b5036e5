// The desktop pet window in the real program under X: a transparent, undecorated window kept above
// every workspace in the screen's corner, moved by dragging, reopened where it was left, and hidden
// (not closed) by hide_pet.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { Session, exitCode, makeHome, waitFor } from "./webdriver.mjs";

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

after(async () => {
  if (session) await session.stop();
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
  // Motif hints: decorations flag set, no decorations.
  const motif = props.match(/_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)/)?.[1] ?? "";
  assert.match(motif, /^0x2, 0x0, 0x0/);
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
  const moved = await waitFor(
    () => {
      const g = geometry(id);
      return g.x !== start.x || g.y !== start.y ? g : null;
    },
    { what: "the pet window to move" },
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

  // With the pet on, closing the main window only hides it: the program is asked to quit.
  await session.invoke("quit_app").catch(() => {});
  await waitFor(() => exitCode(home) !== null, { what: "the first program to end" });
  await session.stop();
  session = null;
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
