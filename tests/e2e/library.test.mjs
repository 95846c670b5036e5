// The library on real files, through the page-side module of the running program: capture, edit,
// delete, figures, and the clipboard watcher on the real X clipboard.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { readFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";
import { siteFixture } from "./site-fixture.mjs";

let home;
let session;

const items = () => {
  const file = join(home.library, "items.json");
  return existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : [];
};


// Puts text on the X clipboard: xclip serves it in the foreground until the test ends.
let xclip;
async function setClipboard(text) {
  xclip = spawn("xclip", ["-quiet", "-selection", "clipboard"], { stdio: ["pipe", "ignore", "ignore"] });
  xclip.stdin.end(text);
  // A fresh X server's clipboard starts empty, which xclip -o reports on standard error.
  const held = () => execFileSync("xclip", ["-o", "-selection", "clipboard"], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  await waitFor(() => held() === text, {
    what: "xclip to own the clipboard",
  });
}

before(async () => {
  // Each capture starts archiving its post from the site fixture. The posts' pages stay unanswered
  // for the whole suite, so that every item stays as its capture saved it.
  await siteFixture().hold(["x.com", "www.instagram.com"]);
  home = makeHome({
    settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "automatic" },
  });
  session = await Session.open({ home });
});

after(async () => {
  xclip?.kill();
  if (session) await session.stop();
});

test("capture of a link saves a pending item and the page hears library-changed", { timeout: 60000 }, async () => {
  await session.record("library-changed");
  const r = await session.invoke("capture", { text: "look at this https://X.com/someone/status/1?s=20 now" });
  assert.ok(r.ok, r.error);
  const saved = items().find((i) => i.id === r.value);
  assert.ok(saved, "the item is in items.json");
  assert.equal(saved.status, "pending");
  assert.equal(saved.url, "https://x.com/someone/status/1?s=20");
  assert.equal(saved.collection, "收件箱");
  await waitFor(async () => (await session.seen("library-changed")).length > 0, { what: "library-changed" });
});

test("capture of plain text fails and saves nothing", { timeout: 60000 }, async () => {
  const before = items().length;
  const r = await session.invoke("capture", { text: "no link in here" });
  assert.equal(r.ok, false);
  assert.equal(r.error, "没有找到链接");
  assert.equal(items().length, before);
});

test("update_item, library_info and delete_item work on the files", { timeout: 60000 }, async () => {
  const id = items()[0].id;
  const u = await session.invoke("update_item", { id, patch: { title: "改过的标题", favorite: true, tags: ["读"] } });
  assert.ok(u.ok, u.error);
  const updated = items().find((i) => i.id === id);
  assert.equal(updated.title, "改过的标题");
  assert.equal(updated.favorite, true);

  const info = await session.invoke("library_info");
  assert.ok(info.ok, info.error);
  assert.equal(info.value.itemCount, items().length);
  assert.equal(info.value.favoriteCount, 1);
  assert.equal(info.value.version, "0.1.0");
  assert.equal(info.value.path, home.library);

  const d = await session.invoke("delete_item", { id });
  assert.ok(d.ok, d.error);
  assert.equal(items().find((i) => i.id === id), undefined);
  // An unknown id is no error.
  const again = await session.invoke("delete_item", { id });
  assert.ok(again.ok, again.error);
});

test("a link copied to the X clipboard is offered and, in automatic mode, saved", { timeout: 60000 }, async () => {
  await session.record("clipboard-changed");
  await session.record("notice");
  // A text of its own, so that it is new to the watcher whatever the clipboard held before.
  const post = `https://www.instagram.com/p/${randomUUID().slice(0, 8)}/`;
  await setClipboard(`see ${post}`);
  const changes = await waitFor(async () => {
    const c = await session.seen("clipboard-changed");
    return c.length > 0 && c;
  }, { what: "clipboard-changed" });
  assert.equal(changes.at(-1).url, post);
  assert.equal(changes.at(-1).text, `see ${post}`);
  await waitFor(() => items().some((i) => i.url === post), {
    what: "the item in items.json",
  });
  const notices = await waitFor(async () => {
    const n = await session.seen("notice");
    return n.length > 0 && n;
  }, { what: "notice" });
  assert.equal(notices.at(-1), "已自动保存剪贴板中的链接");
});
