// The main page's frame in the real program: page switching from the keyboard, the folder list,
// notices and failed saves as toasts in the UI language, and the frame's boxes in WebKitGTK.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";
import { xClipboard } from "./x-clipboard.mjs";
import { siteFixture } from "./site-fixture.mjs";

const CONTROL = "\uE009";
const SHIFT = "\uE008";
const quiet = { petEnabled: false, trayEnabled: false, hotkeyEnabled: false };

function item(id, collection, minutesAgo) {
  return {
    id,
    url: `https://x.com/u/status/${id}`,
    title: `Note ${id}`,
    text: "",
    sourceName: "X",
    createdAt: new Date(Date.UTC(2026, 10, 1, 12, 0) - minutesAgo * 60000).toISOString(),
    status: "ready",
    assets: [],
    collection,
  };
}

// Three notes in 旅行, two in 收件箱, one in 读书 (absent from collections.json); an empty folder
// of collections.json that no note uses.
const fixtureItems = [
  item("1", "收件箱", 1),
  item("2", "旅行", 2),
  item("3", "旅行", 3),
  item("4", "读书", 4),
  item("5", "收件箱", 5),
  item("6", "旅行", 6),
];

let home;
let session;
const clipboard = xClipboard();
const setClipboard = (text) => clipboard.set(text);

// What the shell shows: the heading, its count, the active nav rows, the folder rows and the toast.
async function frame() {
  const r = await session.run(`
    const text = (s) => document.querySelector(s)?.textContent ?? null;
    return {
      heading: text(".heading h1"),
      count: text(".heading span"),
      active: [...document.querySelectorAll(".nav-item.active")].map((e) => e.textContent.trim()),
      folders: [...document.querySelectorAll(".nav-item.source")].map((e) => [
        e.querySelector(".grow").textContent,
        e.querySelector(".count").textContent,
      ]),
      toast: text(".toast"),
      focused: document.activeElement?.tagName ?? null,
    };`);
  assert.ok(r.ok, r.error);
  return r.value;
}

async function settle(check, what) {
  return waitFor(async () => {
    const f = await frame();
    return check(f) ? f : false;
  }, { what, timeout: 10000 });
}

async function click(selector, text) {
  const r = await session.run(
    `const e = [...document.querySelectorAll(args[0])].find((n) => n.textContent.includes(args[1]));
     if (!e) throw new Error("no " + args[0] + " with " + args[1]);
     e.click();
     return true;`,
    selector,
    text,
  );
  assert.ok(r.ok, r.error);
}

before(async () => {
  await siteFixture().hold(["x.com"]);
  home = makeHome({ settings: { ...quiet, language: "en", clipboardMode: "automatic" } });
  writeFileSync(join(home.library, "items.json"), JSON.stringify(fixtureItems, null, 2));
  writeFileSync(
    join(home.library, "collections.json"),
    JSON.stringify({ folders: ["收件箱", "旅行", "空文件夹"], tags: [] }, null, 2),
  );
  session = await Session.open({ home });
});

after(async () => {
  clipboard.stop();
  if (session) await session.stop();
});

test("Control with 1-4 and the comma switch pages; Control+Shift+K does nothing", { timeout: 60000 }, async () => {
  let f = await frame();
  assert.equal(f.heading, "Home");
  const pages = [
    ["2", "All notes"],
    ["3", "Favorites"],
    [",", "Settings"],
    ["1", "Home"],
    ["4", "Settings"],
  ];
  for (const [key, heading] of pages) {
    await session.press([key], [CONTROL]);
    f = await settle((x) => x.heading === heading, `Control+${key} to show ${heading}`);
  }
  await session.press(["K"], [CONTROL, SHIFT]);
  await new Promise((r) => setTimeout(r, 300));
  f = await frame();
  assert.equal(f.heading, "Settings");
  assert.equal(f.focused, "BODY");
});

test("the folder list counts the notes' folders; Control+2 keeps a folder, the Notes row drops it", { timeout: 60000 }, async () => {
  const f = await frame();
  // Most notes first; the folder of collections.json without notes is not listed, the one only
  // the notes name is; the inbox shows under its English name.
  assert.deepEqual(f.folders, [
    ["旅行", "3"],
    ["Inbox", "2"],
    ["读书", "1"],
  ]);
  await click(".nav-item.source", "旅行");
  await settle((x) => x.heading === "旅行" && x.count === "3 items", "the folder page");
  await session.press(["3"], [CONTROL]);
  await settle((x) => x.heading === "Favorites", "Favourites");
  await session.press(["2"], [CONTROL]);
  const back = await settle((x) => x.heading === "旅行", "the folder again");
  assert.deepEqual(back.active, ["旅行3"]);
  await click(".nav .nav-item", "Notes");
  const all = await settle((x) => x.heading === "All notes", "all notes");
  assert.equal(all.count, "6 items");
});

test("a notice of the real clipboard watcher is a toast in English", { timeout: 60000 }, async () => {
  await setClipboard("https://x.com/watcher/status/77");
  const f = await settle((x) => x.toast !== null, "the watcher's toast");
  assert.equal(f.toast, "Saved the copied link");
  // The toast goes after its time.
  await settle((x) => x.toast === null, "the toast to go");
});

test("a failed settings save is a toast in English and the settings come back", { timeout: 60000 }, async () => {
  const blocker = join(home.library, "settings.json.tmp");
  mkdirSync(blocker);
  mkdirSync(join(blocker, "in-the-way"));
  try {
    const r = await session.run(
      `const m = await import(args[0]);
       try { await m.invoke("save_settings", { settings: { ...(await m.invoke("get_settings")), autoSaveImages: true } }); return "saved"; }
       catch (e) { return String(e); }`,
      await session.moduleUrl(),
    );
    assert.ok(r.ok, r.error);
    assert.match(r.value, /^无法保存设置：\S/);
    assert.match(await session.translated(r.value), /^Couldn't save settings: \S/);
  } finally {
    rmSync(blocker, { recursive: true, force: true });
  }
});

test("a save of the library that cannot write reads in English", { timeout: 60000 }, async () => {
  const blocker = join(home.library, "items.json.tmp");
  mkdirSync(join(blocker, "in-the-way"), { recursive: true });
  try {
    const r = await session.invoke("update_item", { id: "1", patch: { title: "never saved" } });
    assert.equal(r.ok, false);
    assert.match(r.error, /^无法保存收藏：\S/);
    assert.match(await session.translated(r.error), /^Couldn't save your library: \S/);
  } finally {
    rmSync(blocker, { recursive: true, force: true });
  }
});

test("the frame's boxes at 820×560: sidebar, content, no scroll bars, the toast", { timeout: 60000 }, async () => {
  await session.cmd("POST", "/window/rect", { width: 820, height: 560 });
  await waitFor(async () => (await session.run(`return innerWidth === 820 && innerHeight === 560;`)).value, {
    what: "the window at 820×560",
  });
  // Fill the content so that it has something to scroll, and show a toast.
  await session.press(["2"], [CONTROL]);
  await setClipboard("https://x.com/watcher/status/78");
  await settle((x) => x.toast !== null, "a toast");
  const r = await session.run(`
    const box = (s) => document.querySelector(s).getBoundingClientRect();
    const content = document.querySelector(".content");
    const style = getComputedStyle(content);
    const filler = document.createElement("div");
    filler.style.height = "3000px";
    content.append(filler);
    const result = {
      sidebar: box(".sidebar").width,
      // The width the views get: the content area inside its padding.
      content: content.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
      contentScrolls: content.scrollHeight > content.clientHeight,
      contentBar: content.offsetWidth - content.clientWidth,
      overflowY: style.overflowY,
      bodyScroll: document.scrollingElement.scrollHeight - innerHeight,
      toast: box(".toast"),
    };
    filler.remove();
    return result;`);
  assert.ok(r.ok, r.error);
  const v = r.value;
  assert.equal(v.sidebar, 232);
  assert.equal(v.content, 524);
  assert.ok(v.contentScrolls, "the content scrolls");
  assert.equal(v.contentBar, 0, "no scroll bar takes room in the content");
  assert.equal(v.bodyScroll, 0, "the page itself does not scroll");
  assert.equal(Math.round(560 - v.toast.bottom), 28);
  assert.ok(Math.abs(v.toast.left + v.toast.width / 2 - 410) <= 1, `the toast is centred: ${JSON.stringify(v.toast)}`);
});

test("set_secret without a Secret Service fails, and reads in English", { timeout: 90000 }, async () => {
  // A session bus of its own with no keyring on it.
  const bus = execFileSync("dbus-daemon", ["--session", "--fork", "--print-address=1", "--print-pid=1"], {
    encoding: "utf8",
  }).split("\n");
  const [address, pid] = [bus[0].trim(), Number(bus[1])];
  const lone = makeHome({ settings: { ...quiet, language: "en" } });
  const other = await Session.open({ home: lone, env: { DBUS_SESSION_BUS_ADDRESS: address } });
  try {
    const r = await other.invoke("set_secret", { name: "tikhub-key", value: "k" });
    assert.equal(r.ok, false);
    assert.match(r.error, /^无法保存到系统钥匙串：\S/);
    assert.match(await other.translated(r.error), /^Couldn't save credentials on this device: \S/);
  } finally {
    await other.stop();
    process.kill(pid);
  }
});
