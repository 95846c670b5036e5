// The capture roads of the main page in the real program: the omnibox, the clipboard suggestion on
// the real X clipboard in mode "ask", and tessary: links given at start. Every captured link is on
// a loopback site of the suite's own, which never answers, so that captured items stay pending.
// Last, a list too large to hand back with its call reaches the page whole, read from its address.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { readFileSync, existsSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";
import { xClipboard } from "./x-clipboard.mjs";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
let home;
let session;
let server;
let origin;
const clipboard = xClipboard();
const setClipboard = (text) => clipboard.set(text);

const items = () => {
  const file = join(home.library, "items.json");
  return existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : [];
};
const urls = () => items().map((item) => item.url).sort();

async function element(css) {
  const found = await session.cmd("POST", "/element", { using: "css selector", value: css });
  return found[ELEMENT];
}

async function page(script, ...args) {
  const r = await session.run(script, ...args);
  if (!r.ok) throw new Error(r.error);
  return r.value;
}

const omniboxValue = () => page(`return document.querySelector(".omnibox input")?.value ?? null;`);

before(async () => {
  // Archiving fetches each captured page; the requests are held open, never answered.
  server = createServer(() => {});
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  home = makeHome({
    settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "ask" },
  });
  const a = encodeURIComponent(`${origin}/start-a`);
  const b = encodeURIComponent(`${origin}/start-b`);
  session = await Session.open({ home, args: [`tessary://capture?url=${a}&url=${a}&url=${b}`] });
});

after(async () => {
  clipboard.stop();
  if (session) await session.stop();
  server?.closeAllConnections();
  server?.close();
});

test("the links of a start link are captured once, and not again after a reload", { timeout: 60000 }, async () => {
  const started = [`${origin}/start-a`, `${origin}/start-b`];
  await waitFor(() => urls().length === 2, { what: "the start links' items" });
  assert.deepEqual(urls(), started);
  await page(`location.reload(); return true;`);
  await session.mainPage();
  // The reloaded page asks for the start links again and is told there are none.
  assert.equal((await session.invoke("plugin:deep-link|get_current")).value, null);
  await session.invoke("capture", { text: `${origin}/after-reload` });
  await waitFor(() => urls().length === 3, { what: "the capture after the reload" });
  assert.deepEqual(urls(), [`${origin}/after-reload`, ...started]);
});

test("an omnibox capture makes a pending item and shows Notes", { timeout: 60000 }, async () => {
  await session.press(["1"], ["\uE009"]);
  const link = `${origin}/typed`;
  const input = await element(".omnibox input");
  await session.cmd("POST", `/element/${input}/value`, { text: `see ${link} please` });
  const button = await element(".omnibox .capture-action");
  await session.cmd("POST", `/element/${button}/click`, {});
  await waitFor(() => items().some((item) => item.url === link), { what: "the typed link's item" });
  assert.equal(items().find((item) => item.url === link).status, "pending");
  await waitFor(
    async () => (await page(`return document.querySelector(".nav-item.active")?.dataset.page;`)) === "library",
    { what: "the Notes page" },
  );
  assert.equal(await page(`return document.querySelector("h1").textContent;`), await session.translated("全部笔记"));
});

test("in mode ask a new copied link fills the omnibox, a known one does not", { timeout: 60000 }, async () => {
  await session.press(["1"], ["\uE009"]);
  assert.equal(await omniboxValue(), "");
  await session.record("clipboard-changed");
  const known = `${origin}/start-a`;
  await setClipboard(known);
  await waitFor(async () => (await session.seen("clipboard-changed")).some((c) => c.url === known), {
    what: "the known link's report",
  });
  await page(`await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))); return true;`);
  assert.equal(await omniboxValue(), "");

  const fresh = `${origin}/copied`;
  await setClipboard(`look: ${fresh}`);
  await waitFor(async () => (await omniboxValue()) === fresh, { what: "the copied link in the omnibox" });
  assert.equal(urls().includes(fresh), false);
});

test("a large item list reaches the page whole, in order, read from its address", { timeout: 90000 }, async () => {
  await session.stop();
  session = undefined;
  const large = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  const stored = Array.from({ length: 600 }, (_, n) => ({
    id: randomUUID(),
    url: `${origin}/note/${n}`,
    title: `第${n}条 "笔记"`,
    text: "海边的风很大，我们走了很久。\n".repeat(30) + "\u{1F30A}",
    sourceName: "127.0.0.1",
    author: n % 2 ? null : `作者${n}`,
    // Equal times keep their stored order; the list is newest first.
    createdAt: new Date(Date.UTC(2026, 0, 1, 0, 0, Math.floor(n / 3))).toISOString().replace(".000Z", "Z"),
    status: "ready",
    error: null,
    assets: [],
    collection: "收件箱",
    tags: ["海"],
    favorite: n % 5 === 0,
    likeCount: null,
    commentCount: String(n),
  }));
  writeFileSync(join(large.library, "items.json"), JSON.stringify(stored, null, 2));
  session = await Session.open({ home: large });
  const r = await session.run(
    `const m = await import(args[0]);
     const read = [];
     const original = window.fetch;
     window.fetch = (url, options) => (read.push(String(url)), original(url, options));
     const list = await m.invoke("list_items");
     window.fetch = original;
     // An address serves its reply once.
     const again = await fetch(read[0]).then((r) => r.ok, () => false);
     return { list, read, again, keys: Object.keys(list[0]) };`,
    await session.moduleUrl(),
  );
  assert.ok(r.ok, r.error);
  assert.equal(r.value.read.length, 1);
  // From the shell's loopback server, under the run's secret and a token of its own.
  assert.match(r.value.read[0], /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/\.reply\/[0-9a-f]{32}$/);
  assert.equal(r.value.again, false);
  const newestFirst = stored
    .map((item, n) => ({ item, n }))
    .sort((a, b) => b.item.createdAt.localeCompare(a.item.createdAt) || a.n - b.n)
    .map(({ item }) => ({ ...item, libraryDir: large.library }));
  assert.deepEqual(r.value.list, newestFirst);
  assert.deepEqual(r.value.keys, [...Object.keys(stored[0]), "libraryDir"]);
});
