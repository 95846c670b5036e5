// A change in the real program reaches the page's list without the list being read whole again:
// the page reads the items a change names (get_items) and puts them in its list. Two programs
// syncing through a WebDAV server see each other's changes the same way, also one that comes while
// a read by id is under way.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";
import { storedItem } from "./library-fixture.mjs";
import { apacheDav } from "./webdav-fixture.mjs";

const settings = { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off", language: "zh-Hans" };
const user = "kit";
const password = "e2e dav pw";

const sessions = [];
const buses = [];
let dav;

after(async () => {
  for (const session of sessions) await session.stop();
  for (const pid of buses) process.kill(pid);
  await dav?.stop();
});

// A library of `count` items of Chinese text, the item of id(0) the oldest.
function library(count, id = (i) => `item-${i}`) {
  const home = makeHome({ settings });
  const start = Date.parse("2024-01-01T00:00:00Z");
  const items = Array.from({ length: count }, (_, i) =>
    storedItem(id(i), {
      title: `标题 ${i}`,
      text: `第${i}条：今天天气很好，我们沿着海岸线走了很久。` + "海风".repeat(150),
      createdAt: new Date(start + i * 1000).toISOString(),
    }),
  );
  writeFileSync(join(home.library, "items.json"), JSON.stringify(items, null, 2));
  return home;
}

async function value(session, body, ...args) {
  const r = await session.run(body, ...args);
  assert.ok(r.ok, r.error);
  return r.value;
}

// Watches the page's list from now on: counts its whole reads (replies handed to the list's worker)
// and the changes it read by id and applied (each is handed to the worker too), and, while
// window.__hold is true, holds back the "library-changed" events the page would hear, to hand
// them over in one task at window.__release(): the first starts a read by id, and the others come
// while that read is under way.
const watchList = (session) =>
  value(
    session,
    `if (!window.__reads) {
       const post = Worker.prototype.postMessage;
       Worker.prototype.postMessage = function (message, ...rest) {
         if (message && "reply" in message) window.__reads.whole += 1;
         if (message && "patch" in message) window.__reads.byId += 1;
         return post.call(this, message, ...rest);
       };
       const deliver = window.__TESSARY_DELIVER__;
       window.__held = [];
       window.__hold = false;
       window.__TESSARY_DELIVER__ = (message) => {
         if (window.__hold && message?.event === "library-changed") window.__held.push(message);
         else deliver(message);
       };
       window.__release = () => {
         window.__hold = false;
         for (const message of window.__held.splice(0)) deliver(message);
       };
     }
     window.__reads = { whole: 0, byId: 0 };
     return true;`,
  );

const reads = (session) => value(session, `return window.__reads;`);

async function openNotes(session) {
  const found = await session.cmd("POST", "/element", { using: "css selector", value: '.nav-item[data-page="library"]' });
  await session.cmd("POST", `/element/${Object.values(found)[0]}/click`, {});
}

// The Notes page's drawn cards (those near the view) as [id, title, starred], and its count.
const notes = (session) =>
  value(
    session,
    `return {
       cards: [...document.querySelectorAll(".card")].map((c) => [c.dataset.id, c.querySelector("h3").textContent, !!c.querySelector(".fav-mark")]),
       count: document.querySelector(".heading span")?.textContent ?? "",
     };`,
  );

// Waits until the Notes page lists `count` items and `check` holds for its cards.
async function waitForNotes(session, count, check, what) {
  const heading = (await session.translated("{n} 条")).replace("{n}", String(count));
  let last;
  return waitFor(
    async () => {
      last = await notes(session);
      return last.count === heading && last.cards.length > 5 && check(last.cards) && last.cards;
    },
    { timeout: 60000, what: `${what} (last seen: ${JSON.stringify(last)?.slice(0, 600)})` },
  );
}

const invoke = async (session, cmd, args) => {
  const r = await session.invoke(cmd, args);
  assert.ok(r.ok, `${cmd}: ${r.error}`);
  return r.value;
};

test("an edit, a capture and a removal show in the list, which reads only their items", { timeout: 180000 }, async () => {
  const session = await Session.open({ home: library(1500) });
  sessions.push(session);
  await openNotes(session);
  await waitForNotes(session, 1500, (cards) => cards[0][0] === "item-1499", "the Notes page with every item");
  await watchList(session);

  await invoke(session, "update_item", { id: "item-1499", patch: { title: "改过的标题", favorite: true } });
  const captured = await invoke(session, "capture_shortcut", { text: "新记下的一条笔记" });
  await invoke(session, "delete_item", { id: "item-1497" });
  const cards = await waitForNotes(
    session,
    1500,
    (cards) => cards[0][0] === captured && cards[1][1] === "改过的标题" && !cards.some(([id]) => id === "item-1497"),
    "the Notes page after the changes",
  );
  assert.deepEqual(cards[1], ["item-1499", "改过的标题", true]);
  assert.deepEqual(cards.slice(2, 5).map(([id, title]) => [id, title]), [
    ["item-1498", "标题 1498"],
    ["item-1496", "标题 1496"],
    ["item-1495", "标题 1495"],
  ]);
  const { whole, byId } = await reads(session);
  assert.equal(whole, 0, "the page read the whole list again");
  assert.ok(byId >= 1, "the page read no change by id");
});

// A session bus of its own with an unlocked keyring on it: one program runs per session bus, so a
// second program beside the first needs a bus of its own.
async function ownBus() {
  const runtime = mkdtempSync(join(tmpdir(), "tessary-e2e-bus-"));
  const [address, pid] = execFileSync("dbus-daemon", ["--session", "--fork", "--print-address=1", "--print-pid=1"], {
    encoding: "utf8",
  })
    .split("\n")
    .map((line) => line.trim());
  buses.push(Number(pid));
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address, XDG_RUNTIME_DIR: runtime, XDG_DATA_HOME: join(runtime, "data") };
  execFileSync("sh", ["-c", "echo -n test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true"], {
    env,
    stdio: "ignore",
  });
  await waitFor(
    () =>
      execFileSync(
        "dbus-send",
        ["--session", "--print-reply", "--dest=org.freedesktop.DBus", "/", "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"],
        { env, encoding: "utf8" },
      ).includes("boolean true"),
    { what: "the keyring on the second bus" },
  );
  return address;
}

test("two programs syncing: the other's changes show the same way, also while a read by id is under way", { timeout: 300000 }, async () => {
  dav = await apacheDav({ user, password });
  const address = `http://127.0.0.1:${dav.port}/dav/`;
  const sync = { ...settings, webdavSyncEnabled: true, webdavAddress: address, webdavUsername: user };
  const count = 300;
  // Sync takes items of UUIDs only.
  const ids = Array.from({ length: count }, () => randomUUID());
  const id = (i) => ids[i];
  const homeA = library(count, id);
  writeFileSync(join(homeA.library, "settings.json"), JSON.stringify(sync, null, 2));
  const homeB = makeHome({ settings: sync });

  const a = await Session.open({ home: homeA });
  sessions.push(a);
  await invoke(a, "set_secret", { name: "webdav-password", value: password });
  assert.equal((await invoke(a, "sync_now")).error, null);

  const b = await Session.open({ home: homeB, env: { DBUS_SESSION_BUS_ADDRESS: await ownBus() } });
  sessions.push(b);
  await invoke(b, "set_secret", { name: "webdav-password", value: password });
  await openNotes(b);
  assert.equal((await invoke(b, "sync_now")).error, null);
  await waitForNotes(b, count, (cards) => cards[0][0] === id(count - 1), "B's Notes page with A's items");
  await watchList(b);

  // A edits, captures and removes, and publishes.
  const newest = id(count - 1);
  const removed = id(count - 3);
  await invoke(a, "update_item", { id: newest, patch: { title: "A 改的标题" } });
  const captured = await invoke(a, "capture_shortcut", { text: "A 新记下的一条" });
  await invoke(a, "delete_item", { id: removed });
  assert.equal((await invoke(a, "sync_now")).error, null);

  // B edits an item of its own, and its pass brings A's changes. The page hears both events in one
  // task: the second comes while the read by id of the first is under way.
  await value(b, `window.__hold = true; return true;`);
  const own = id(count - 2);
  await invoke(b, "update_item", { id: own, patch: { title: "B 改的标题" } });
  assert.equal((await invoke(b, "sync_now")).error, null);
  const held = await waitFor(
    async () => {
      const events = await value(b, `return window.__held.map((message) => message.payload);`);
      return events.some((change) => change?.ids?.includes(captured)) && events;
    },
    { what: "the event of B's pass" },
  );
  assert.deepEqual(held[0], { all: false, ids: [own], removed: [] });
  assert.ok(held.some((change) => change.removed.includes(removed)), JSON.stringify(held));
  await value(b, `window.__release(); return true;`);

  const cards = await waitForNotes(
    b,
    count,
    (cards) => cards[0][0] === captured && cards[1][1] === "A 改的标题" && cards[2][1] === "B 改的标题",
    "B's Notes page with both devices' changes",
  );
  assert.ok(!cards.some(([id]) => id === removed), "A's removal shows on B");
  assert.deepEqual(cards.slice(0, 4).map(([id]) => id), [captured, newest, own, id(count - 4)]);
  assert.deepEqual(cards.slice(1, 4).map(([, title]) => title), ["A 改的标题", "B 改的标题", `标题 ${count - 4}`]);
  const { whole, byId } = await reads(b);
  assert.equal(whole, 0, "B read the whole list again");
  assert.ok(byId >= 2, `B applied ${byId} reads by id`);
});
