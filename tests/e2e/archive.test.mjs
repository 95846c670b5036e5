// Archiving a captured link on the real program, against the site fixture of the namespace: a
// Xiaohongshu note copied to the X clipboard in automatic mode is saved, fetched with the imported
// cookies, and kept with its text, author, nine pictures and video; cookies go to the note's page
// and nowhere else.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { readFileSync, existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";
import { siteFixture, xhsNote } from "./site-fixture.mjs";

const fixture = siteFixture();
const cookies = "a=1; b=2";
const notePage = `https://www.xiaohongshu.com/explore/${xhsNote.id}`;

let home;
let session;

const items = () => {
  const file = join(home.library, "items.json");
  return existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : [];
};

// Puts text on the X clipboard: xclip serves it in the foreground until the test ends.
let xclip;
async function setClipboard(text) {
  xclip?.kill();
  xclip = spawn("xclip", ["-quiet", "-selection", "clipboard"], { stdio: ["pipe", "ignore", "ignore"] });
  xclip.stdin.end(text);
  // A fresh X server's clipboard starts empty, which xclip -o reports on standard error.
  const held = () => execFileSync("xclip", ["-o", "-selection", "clipboard"], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  await waitFor(() => held() === text, {
    what: "xclip to own the clipboard",
  });
}

// Waits until the item whose link passes `match` has left "pending"; gives it.
async function settled(match, what) {
  const item = await waitFor(() => items().find((i) => match(i.url) && i.status !== "pending"), {
    timeout: 60000,
    what,
  });
  assert.equal(item.status, "ready", `the item failed: ${item.error}`);
  return item;
}

// The files an archived note keeps, by kind, checked against the fixture's bytes.
function assertNoteMedia(item) {
  const folder = join(home.library, "media", item.id);
  assert.ok(existsSync(folder), `no media folder ${folder}`);
  const names = readdirSync(folder).sort();
  const pictures = names.filter((n) => /^\d{2}\.[A-Za-z0-9]+$/.test(n));
  assert.deepEqual(
    pictures.map((n) => n.slice(0, 2)),
    ["01", "02", "03", "04", "05", "06", "07", "08", "09"],
    `files: ${names}`,
  );
  pictures.forEach((name, i) => {
    assert.ok(readFileSync(join(folder, name)).equals(xhsNote.pictures[i]), `${name} holds picture ${i + 1}`);
  });
  assert.ok(names.includes("video.mp4"), `files: ${names}`);
  assert.ok(readFileSync(join(folder, "video.mp4")).equals(xhsNote.video), "video.mp4 holds the note's video");

  const file = (name) => `media/${item.id}/${name}`;
  assert.deepEqual(
    item.assets.filter((a) => a.kind === "image").map((a) => a.file),
    pictures.map(file),
  );
  assert.deepEqual(
    item.assets.filter((a) => a.kind === "video").map((a) => a.file),
    [file("video.mp4")],
  );
}

// Requests for the note's pictures and video, on whichever host they were fetched from.
const noteMedia = [...xhsNote.pictureKeys, xhsNote.videoKey, xhsNote.streamPath];
const isNoteMedia = (r) => noteMedia.some((part) => decodeURIComponent(r.path).includes(part));

before(async () => {
  home = makeHome({
    settings: {
      petEnabled: false,
      trayEnabled: false,
      hotkeyEnabled: false,
      clipboardMode: "automatic",
      downloadMedia: true,
      saveLiveVideo: true,
      stripHashtags: false,
      autoSaveImages: false,
    },
  });
  session = await Session.open({ home });
});

after(async () => {
  xclip?.kill();
  if (session) await session.stop();
});

test("the web view reaches the sites' hosts on the fixture and trusts its certificate", { timeout: 60000 }, async () => {
  // The pages may load pictures from https: hosts (not fetch them: connect-src stays local).
  const path = `/${xhsNote.pictureKeys[0]}?imageView2/format/jpg&probe=webview`;
  const probe = `https://ci.xiaohongshu.com${path}`;
  const r = await session.run(
    `const picture = (url) => new Promise((resolve) => {
       const img = new Image();
       img.onload = () => resolve(img.naturalWidth + "x" + img.naturalHeight);
       img.onerror = () => resolve("failed");
       img.src = url;
     });
     // The same server under a name its certificate leaves out: certificates are checked.
     return { named: await picture(args[0]), unnamed: await picture(args[1]) };`,
    probe,
    `https://${process.env.TESSARY_UNNAMED_HOST}${path}`,
  );
  assert.ok(r.ok, r.error);
  assert.deepEqual(r.value, { named: "64x64", unnamed: "failed" });
  const log = await fixture.requests();
  assert.ok(
    log.some((q) => q.host === "ci.xiaohongshu.com" && q.path === path),
    "the fixture saw the picture request",
  );
  assert.ok(
    !log.some((q) => q.host === process.env.TESSARY_UNNAMED_HOST),
    "no request got through to the host its certificate leaves out",
  );
});

test("a Xiaohongshu link copied in automatic mode is archived with its note, pictures and video", { timeout: 120000 }, async () => {
  const imported = await session.invoke("import_cookies", { site: "xiaohongshu", text: cookies });
  assert.ok(imported.ok, imported.error);

  // At each library-changed the page looks up the note's item: what it saw tells that the event
  // came after the item was ready.
  const listening = await session.run(
    `const m = await import(args[0]);
     window.__statuses = [];
     await m.listen("library-changed", async () => {
       const list = await m.invoke("list_items");
       window.__statuses.push(list.filter((i) => String(i.url).startsWith(args[1])).map((i) => i.status));
     });
     return true;`,
    await session.moduleUrl(),
    notePage,
  );
  assert.ok(listening.ok, listening.error);

  await setClipboard(xhsNote.link);
  const item = await settled((url) => url.startsWith(notePage), "the note's item to be archived");
  assert.equal(item.title, xhsNote.title);
  assert.equal(item.text, xhsNote.text);
  assert.equal(item.author, xhsNote.author);
  assertNoteMedia(item);

  await waitFor(
    async () => (await session.run(`return window.__statuses;`)).value.some((s) => s.includes("ready")),
    { what: "library-changed after the item was ready" },
  );

  // The cookies went with the note's page, and with nothing else.
  const log = await fixture.requests();
  const withCookie = log.filter((q) => q.headers.cookie !== undefined);
  assert.ok(withCookie.length > 0, "the note's page was fetched with the cookies");
  for (const q of withCookie) {
    assert.equal(`${q.scheme}://${q.host}${q.path}`.startsWith(notePage), true, `cookie sent to ${q.host}${q.path}`);
    assert.equal(q.headers.cookie, cookies);
  }
  const media = log.filter(isNoteMedia);
  for (const key of [...xhsNote.pictureKeys, xhsNote.videoKey]) {
    assert.ok(
      media.some((q) => decodeURIComponent(q.path).includes(key) || (key === xhsNote.videoKey && q.path === xhsNote.streamPath)),
      `no request for ${key}`,
    );
  }
  assert.deepEqual(
    media.filter((q) => q.headers.cookie !== undefined),
    [],
    "no picture or video request carried the cookies",
  );
});

test("a short link in the app's share text is followed to the note, without cookies over http", { timeout: 120000 }, async () => {
  const before = (await fixture.requests()).length;
  const share = `山野小鹿发布了一篇小红书笔记，快来看吧！ 😆 2kHq9VxLmN0 😆 ${xhsNote.shortLink}，复制本条信息，打开【小红书】App查看精彩内容！`;
  const captured = await session.invoke("capture", { text: share });
  assert.ok(captured.ok, captured.error);
  const item = await settled((url) => url === xhsNote.shortLink, "the short link's item to be archived");
  assert.equal(item.id, captured.value);
  assert.equal(item.title, xhsNote.title);
  assert.equal(item.author, xhsNote.author);
  assertNoteMedia(item);

  const log = (await fixture.requests()).slice(before);
  assert.ok(log.some((q) => q.scheme === "http" && q.host === "xhslink.com"), "the short link was asked");
  assert.ok(
    log.some((q) => q.host === "www.xiaohongshu.com" && q.path.startsWith(`/discovery/item/${xhsNote.id}`)),
    "the redirect was followed",
  );
  assert.deepEqual(
    log.filter((q) => q.headers.cookie !== undefined).map((q) => `${q.scheme}://${q.host}${q.path}`),
    [],
    "an http link gets no cookies, nor does its redirect",
  );
});
