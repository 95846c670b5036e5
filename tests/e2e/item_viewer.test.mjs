// The item viewer in the real program, on a library made at test time: a 10 s H.264 video whose
// index sits at the end of the file (seeking needs byte ranges of the asset protocol), a Live Photo
// with a MOV video part, a gallery of three PNGs, a Xiaohongshu note with comments from the loopback
// social-data API, and a text item. Also the viewer's layout as WebKitGTK draws it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { createServer } from "node:http";
import { copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";
import { storedItem } from "./library-fixture.mjs";
import { siteFixture, xhsComments, xhsNote } from "./site-fixture.mjs";

const keys = { enter: "\uE007", escape: "\uE00C", left: "\uE012", right: "\uE014" };
const ids = {
  video: randomUUID(),
  live: randomUUID(),
  gallery: randomUUID(),
  note: randomUUID(),
  memo: randomUUID(),
  gone: randomUUID(),
};
const galleryUrl = "https://x.com/someone/status/201";

let home;
let session;
let ai;
const aiRequests = [];

function ffmpeg(...args) {
  execFileSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", ...args]);
}

// The media, made by ffmpeg: the MP4 muxer writes the index last unless told to move it.
function writeMedia(folder) {
  mkdirSync(folder, { recursive: true });
  const encode = "-an -c:v libx264 -pix_fmt yuv420p -g 25".split(" ");
  const clip = (name, seconds, size) => [
    ...["-f", "lavfi", "-i", `testsrc2=duration=${seconds}:size=${size}:rate=25`, ...encode],
    join(folder, name),
  ];
  ffmpeg(...clip("clip.mp4", 10, "320x240"));
  ffmpeg(...clip("live.mov", 1.5, "240x320"));
  ffmpeg("-f", "lavfi", "-i", "testsrc2=size=240x320", "-frames:v", "1", join(folder, "live.png"));
  for (const [i, color] of ["red", "green", "blue"].entries()) {
    ffmpeg("-f", "lavfi", "-i", `color=c=${color}:size=320x240`, "-frames:v", "1", join(folder, `${i}.png`));
  }
  const mp4 = readFileSync(join(folder, "clip.mp4"));
  const moov = mp4.indexOf("moov");
  assert.ok(moov > mp4.indexOf("mdat"), "the fixture's index is at the end");
}

const item = storedItem;

function writeLibrary(library) {
  writeMedia(join(library, "media", "fixture"));
  const file = (name) => `media/fixture/${name}`;
  const minutesAgo = (n) => new Date(Date.now() - n * 60000).toISOString();
  const items = [
    item(ids.video, {
      url: "https://x.com/someone/status/200",
      title: "测试视频",
      createdAt: minutesAgo(1),
      assets: [{ kind: "video", file: file("clip.mp4") }],
    }),
    item(ids.live, {
      url: "https://x.com/someone/status/202",
      title: "实况照片",
      createdAt: minutesAgo(2),
      assets: [{ kind: "live", file: file("live.png"), videoFile: file("live.mov") }],
    }),
    item(ids.gallery, {
      url: galleryUrl,
      title: "三张图",
      text: "海边的风",
      createdAt: minutesAgo(3),
      assets: [0, 1, 2].map((i) => ({ kind: "image", file: file(`${i}.png`) })),
    }),
    item(ids.note, {
      url: xhsNote.link,
      title: "秋天的徒步路线",
      sourceName: "小红书",
      createdAt: minutesAgo(4),
      commentCount: "412",
    }),
    item(ids.memo, { title: "随手记", text: "要删的一条", sourceName: "文字", createdAt: minutesAgo(5) }),
    // A note whose post the site no longer has: the fixture answers 404.
    item(ids.gone, {
      url: "https://x.com/someone/photo/9",
      title: "山里的雾",
      text: "清晨的雾",
      createdAt: minutesAgo(6),
      assets: ["01.png", "02.png"].map((name) => ({ kind: "image", file: `media/${ids.gone}/${name}` })),
    }),
  ];
  mkdirSync(join(library, "media", ids.gone));
  for (const [i, name] of ["01.png", "02.png"].entries()) {
    copyFileSync(join(library, "media", "fixture", `${i}.png`), join(library, "media", ids.gone, name));
  }
  writeFileSync(join(library, "items.json"), JSON.stringify(items, null, 2));
}

const stored = () => JSON.parse(readFileSync(join(home.library, "items.json"), "utf8"));

async function value(body, ...args) {
  const r = await session.run(body, ...args);
  assert.ok(r.ok, r.error);
  return r.value;
}

const text = (css) => value(`return document.querySelector(args[0])?.textContent ?? null;`, css);
const texts = (css) => value(`return [...document.querySelectorAll(args[0])].map((n) => n.textContent);`, css);

async function find(css) {
  const found = await session.cmd("POST", "/element", { using: "css selector", value: css });
  return Object.values(found)[0];
}

async function click(css) {
  await session.cmd("POST", `/element/${await find(css)}/click`, {});
}

async function clickButton(container, label) {
  const found = await session.cmd("POST", "/element", {
    using: "xpath",
    value: `//*[contains(concat(" ", @class, " "), " ${container} ")]//button[normalize-space(.)="${label}"]`,
  });
  await session.cmd("POST", `/element/${Object.values(found)[0]}/click`, {});
}

async function pointerTo(x, y) {
  await session.cmd("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [{ type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y) }],
      },
    ],
  });
}

async function pointerOver(css) {
  const [x, y] = await value(
    `const r = document.querySelector(args[0]).getBoundingClientRect();
     return [r.left + r.width / 2, r.top + r.height / 2];`,
    css,
  );
  await pointerTo(x, y);
}

// A real right click in the middle of the card, which opens the item menu.
async function rightClickCard(id) {
  const [x, y] = await value(
    `const card = document.querySelector(\`.card[data-id="\${args[0]}"]\`);
     card.scrollIntoView({ block: "center" });
     const r = card.getBoundingClientRect();
     return [r.left + r.width / 2, r.top + Math.min(r.height / 2, 60)];`,
    id,
  );
  await session.cmd("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [
          { type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y) },
          { type: "pointerDown", button: 2 },
          { type: "pointerUp", button: 2 },
        ],
      },
    ],
  });
  await waitFor(() => value(`return !!document.querySelector(".menu.context");`), { what: "the item menu" });
}

async function openViewer(id) {
  // A viewer a failed test left open would cover the page.
  await closeViewer();
  await click('.nav-item[data-page="library"]');
  await waitFor(() => value(`return !!document.querySelector(\`.card[data-id="\${args[0]}"]\`);`, id), {
    what: "the card",
  });
  await value(`document.querySelector(\`.card[data-id="\${args[0]}"]\`).scrollIntoView({ block: "center" });`, id);
  await click(`.card[data-id="${id}"]`);
  await waitFor(() => value(`return !!document.querySelector(\`.viewer[data-id="\${args[0]}"]\`);`, id), {
    what: "the viewer",
  });
}

async function closeViewer() {
  if (!(await value(`return !!document.querySelector(".viewer");`))) return;
  await click(".viewer-close");
  await waitFor(async () => !(await value(`return !!document.querySelector(".viewer");`)), {
    what: "the viewer to close",
  });
}

async function setSettings(patch) {
  const current = await session.invoke("get_settings");
  assert.ok(current.ok, current.error);
  const saved = await session.invoke("save_settings", { settings: { ...current.value, ...patch } });
  assert.ok(saved.ok, saved.error);
}

async function waitForToast(expected) {
  await waitFor(async () => (await text(".toast")) === expected, { what: `the toast ${expected}` });
}

before(async () => {
  home = makeHome({
    settings: {
      petEnabled: false,
      trayEnabled: false,
      hotkeyEnabled: false,
      clipboardMode: "off",
      language: "zh-Hans",
      commentsEnabled: true,
    },
  });
  writeLibrary(home.library);
  ai = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      aiRequests.push({ url: req.url, body });
      res.setHeader("Content-Type", "application/json");
      res.end(JSON.stringify({ choices: [{ message: { role: "assistant", content: "The sea wind" } }] }));
    });
  });
  await new Promise((resolve) => ai.listen(0, "127.0.0.1", resolve));
  session = await Session.open({ home });
  await session.cmd("POST", "/window/rect", { width: 1000, height: 660 });
  await session.cmd("POST", "/timeouts", { script: 60000 });
});

after(async () => {
  if (session) await session.stop();
  if (ai) ai.close();
});

// WebKitGTK's player reads no custom scheme, so video plays from the program's loopback media
// server, which answers as the asset protocol does, by ranges.
test("the video seeks to 7 s through the media server", { timeout: 90000 }, async () => {
  await openViewer(ids.video);
  const seek = await value(
    `const video = await new Promise((found) => {
       const look = () => {
         const v = document.querySelector(".viewer-media video");
         if (v) found(v);
         else setTimeout(look, 50);
       };
       look();
     });
     const once = (name) => new Promise((ok, fail) => {
       video.addEventListener(name, ok, { once: true });
       video.addEventListener("error", () => fail(new Error("video error " + video.error?.code)), { once: true });
     });
     const state = () => "readyState " + video.readyState + ", networkState " + video.networkState;
     const limit = (promise, what) => Promise.race([promise, new Promise((_, fail) =>
       setTimeout(() => fail(new Error("no " + what + " within 20 s: " + state())), 20000))]);
     if (video.readyState < 1) await limit(once("loadedmetadata"), "metadata");
     video.pause();
     const seeked = once("seeked");
     video.currentTime = 7;
     await limit(seeked, "seeked");
     return { src: video.currentSrc, duration: video.duration, currentTime: video.currentTime,
              readyState: video.readyState, controls: video.controls };`,
  );
  assert.match(seek.src, /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/%2F/);
  assert.ok(Math.abs(seek.duration - 10) < 0.1, JSON.stringify(seek));
  assert.ok(Math.abs(seek.currentTime - 7) < 0.05, JSON.stringify(seek));
  assert.ok(seek.readyState >= 2, JSON.stringify(seek));
  assert.equal(seek.controls, true);
  await closeViewer();
});

// The Live Photo's video as the page saw it: each media event of the viewer's video, kept as it
// happens. A 1.5 s clip can start and end between two looks from the test on a busy machine.
const recordLiveVideo = `window.__live = [];
  for (const name of ["playing", "pause", "ended", "error", "emptied", "stalled", "waiting"])
    document.addEventListener(name, (event) => {
      const video = event.target;
      if (!(video instanceof HTMLVideoElement) || !video.closest(".viewer-media")) return;
      window.__live.push({ event: name, at: video.currentTime, duration: video.duration, muted: video.muted,
        poster: video.poster, src: video.currentSrc, toggleOn: document.querySelector(".live-toggle")?.classList.contains("on") });
    }, true);
  return true;`;
const liveState = `const v = document.querySelector(".viewer-media video");
  return JSON.stringify({ events: window.__live, video: v && { at: v.currentTime, duration: v.duration, paused: v.paused,
    ended: v.ended, readyState: v.readyState, networkState: v.networkState, error: v.error?.code ?? null } });`;

test("the Live Photo plays on hover and returns to the still", { timeout: 60000 }, async () => {
  await openViewer(ids.live);
  assert.equal(await value(`return document.querySelector(".viewer-media video");`), null);
  assert.match(await value(`return document.querySelector(".viewer-media img").src;`), /live\.png$/);
  await value(recordLiveVideo);
  await pointerOver(".live-toggle");
  const liveEvent = (name) => value(`return window.__live.find((e) => e.event === args[0]) ?? null;`, name);
  const waitLive = (check, what) =>
    waitFor(check, { what }).catch(async (e) => {
      throw new Error(`${e.message}; the video: ${await value(liveState)}`);
    });
  const playing = await waitLive(() => liveEvent("playing"), "the live video to play");
  assert.equal(playing.muted, true);
  assert.match(playing.poster, /live\.png$/);
  assert.match(playing.src, /live\.mov$/);
  assert.equal(playing.toggleOn, true);
  // Moving away does not stop it; its end brings the still back.
  await pointerTo(5, 5);
  const ended = await waitLive(() => liveEvent("ended"), "the video's end");
  assert.ok(Math.abs(ended.at - ended.duration) < 0.1, JSON.stringify(ended));
  const stops = await value(`return window.__live.filter((e) => e.event === "pause" && e.duration - e.at > 0.1);`);
  assert.deepEqual(stops, [], "paused before its end");
  await waitLive(() => value(`return !document.querySelector(".viewer-media video");`), "the still after the video's end");
  assert.match(await value(`return document.querySelector(".viewer-media img").src;`), /live\.png$/);
  assert.equal(await value(`return document.querySelector(".live-toggle").classList.contains("on");`), false);
  await closeViewer();
});

test("the gallery's arrow keys wrap around", { timeout: 60000 }, async () => {
  await openViewer(ids.gallery);
  assert.equal(await text(".viewer-media .tag.right"), "1/3");
  await session.press([keys.left]);
  await waitFor(async () => (await text(".viewer-media .tag.right")) === "3/3", { what: "3/3" });
  assert.deepEqual(
    await value(
      `return [...document.querySelectorAll(".viewer-media .dots > *")].map((d) => d.classList.contains("on"));`,
    ),
    [false, false, true],
  );
  await session.press([keys.right]);
  await waitFor(async () => (await text(".viewer-media .tag.right")) === "1/3", { what: "1/3" });
  await closeViewer();
});

test("a tag and a star reach items.json", { timeout: 60000 }, async () => {
  await openViewer(ids.gallery);
  const input = await find(".tags-row input");
  await session.cmd("POST", `/element/${input}/value`, { text: "  #旅行 " + keys.enter });
  await waitFor(
    () =>
      stored()
        .find((i) => i.id === ids.gallery)
        .tags.join() === "旅行",
    { what: "the tag" },
  );
  await waitFor(async () => JSON.stringify(await texts(".tag-chip")).includes("旅行"), { what: "the tag chip" });
  await clickButton("viewer-actions", "星标");
  await waitFor(() => stored().find((i) => i.id === ids.gallery).favorite === true, { what: "the star" });
  await waitFor(() => value(`return document.querySelector(".viewer-actions button.on")?.textContent === "已星标";`), {
    what: "the starred button",
  });
  await closeViewer();
});

test("copy link reaches the X clipboard", { timeout: 60000 }, async () => {
  await openViewer(ids.gallery);
  await clickButton("viewer-actions", "更多");
  await clickButton("menu", "复制链接");
  await waitForToast("已复制链接");
  const clipboard = () => execFileSync("xclip", ["-o", "-selection", "clipboard"], { encoding: "utf8" });
  await waitFor(() => clipboard() === galleryUrl, { what: "the X clipboard" });
  await closeViewer();
});

test("capturing a note again from a site that fails keeps the note and says why", { timeout: 60000 }, async () => {
  const folder = join(home.library, "media", ids.gone);
  const files = () => readdirSync(folder).map((name) => [name, readFileSync(join(folder, name)).toString("base64")]);
  const before = stored().find((i) => i.id === ids.gone);
  const filesBefore = files();
  await openViewer(ids.gone);
  await clickButton("viewer-actions", "更多");
  await clickButton("menu", "重新采集");
  await waitForToast("网站返回 404 Not Found");
  assert.deepEqual(stored().find((i) => i.id === ids.gone), before);
  assert.deepEqual(files(), filesBefore);
  assert.equal(await text(".viewer-body p.selectable"), "清晨的雾");
  assert.equal(await value(`return !!document.querySelector(".viewer .notice.danger");`), false);
  await closeViewer();
  assert.equal(await value(`return !!document.querySelector(\`.card[data-id="\${args[0]}"] .card-state\`);`, ids.gone), false);
});

test("translation comes from the chat-completions server", { timeout: 60000 }, async () => {
  await setSettings({ aiEndpoint: `http://127.0.0.1:${ai.address().port}/v1/`, aiModel: "test-model" });
  const key = await session.invoke("set_secret", { name: "ai-key", value: "sk-e2e" });
  assert.ok(key.ok, key.error);
  await openViewer(ids.gallery);
  await clickButton("viewer-actions", "翻译");
  await waitFor(async () => (await text(".translation")) !== null, { what: "the translation" });
  assert.match(await text(".translation"), /The sea wind/);
  assert.equal(aiRequests.length, 1);
  assert.equal(aiRequests[0].url, "/v1/chat/completions");
  const sent = JSON.parse(aiRequests[0].body);
  assert.equal(sent.messages.at(-1).content, "三张图\n\n海边的风");
  // Hiding sends nothing; showing again asks again.
  await clickButton("viewer-actions", "隐藏译文");
  await waitFor(async () => (await text(".translation")) === null, { what: "the translation to hide" });
  await clickButton("viewer-actions", "翻译");
  await waitFor(async () => (await text(".translation")) !== null, { what: "the second translation" });
  assert.equal(aiRequests.length, 2);
  await closeViewer();
});

test("comments page from the social-data API; a failure shows in English", { timeout: 90000 }, async () => {
  const fixture = siteFixture();
  const apiRequests = async () => (await fixture.requests()).filter((r) => r.host === "api.tikhub.io");
  const saved = await session.invoke("set_secret", { name: "tikhub-key", value: "tk-e2e-viewer" });
  assert.ok(saved.ok, saved.error);
  const before = (await apiRequests()).length;

  await openViewer(ids.note);
  await click(".comments-toggle");
  await waitFor(async () => (await texts(".comments > .comment > .comment-body > .comment-author")).length === 2, {
    what: "the first page",
  });
  assert.deepEqual(await texts(".comments > .comment > .comment-body > .comment-author"), ["秋天的橘子", "徒步的阿青"]);
  assert.deepEqual(await texts(".comment-text"), [
    "路线好详细，收藏了🍂\n请问住的是哪家民宿？",
    "上周刚去过，银杏还没黄",
  ]);
  // The remote avatar loads under the page's image policy; the comment without one has a placeholder.
  await waitFor(
    () =>
      value(`const img = document.querySelector("img.comment-avatar"); return img?.complete && img.naturalWidth > 0;`),
    {
      what: "the avatar",
    },
  );
  assert.equal(await value(`return document.querySelectorAll("span.comment-avatar").length;`), 1);
  // The day in the interface's language (Chinese), whatever the web view's own locale.
  assert.deepEqual(await texts(".comments > .comment:first-child .comment-meta span"), [
    await value(`return new Date(1716563140000).toLocaleDateString("zh-CN");`),
    "上海",
    "128",
  ]);

  await clickButton("comments", "加载更多评论");
  await waitFor(async () => (await texts(".comment-author")).length === 3, { what: "the second page" });
  assert.equal(await text("button.comments-more:not([disabled])"), "展开 3 条回复");
  const sent = (await apiRequests()).slice(before).map((r) => new URL(r.path, "https://api.tikhub.io"));
  assert.deepEqual(
    sent.map((u) => [u.pathname, u.searchParams.get("cursor"), u.searchParams.get("index")]),
    [
      [xhsComments.path, "", "0"],
      [xhsComments.path, xhsComments.secondCursor, "1"],
    ],
  );

  // The loopback API knows no replies route: the failure is a toast and the button comes back.
  await clickButton("comments", "展开 3 条回复");
  await waitFor(async () => /^TikHub/.test((await text(".toast")) ?? ""), { what: "the replies' failure toast" });
  await waitFor(async () => (await text("button.comments-more")) === "展开 3 条回复", { what: "the button back" });

  // Without a key the page fails before any request, and says so in English.
  await closeViewer();
  const removed = await session.invoke("set_secret", { name: "tikhub-key", value: null });
  assert.ok(removed.ok, removed.error);
  await setSettings({ language: "en" });
  await waitFor(() => value(`return document.documentElement.lang === "en";`), { what: "the English page" });
  const sentBefore = (await apiRequests()).length;
  await openViewer(ids.note);
  await click(".comments-toggle");
  await waitFor(async () => (await text(".comments .notice.danger")) !== null, { what: "the failure" });
  assert.equal(await text(".comments .notice.danger"), "Add a TikHub API key in Advanced settings first");
  assert.equal(await value(`return document.querySelectorAll(".comments .comments-more").length;`), 0);
  assert.equal((await apiRequests()).length, sentBefore);
  await closeViewer();
  await setSettings({ language: "zh-Hans" });
  await waitFor(() => value(`return document.documentElement.lang === "zh-CN";`), { what: "the Chinese page" });
});

test("the viewer's layout in WebKitGTK", { timeout: 90000 }, async () => {
  // Layout sizes, apart from the opening animation's scale.
  const box = (css) => value(`const e = document.querySelector(args[0]); return [e.offsetWidth, e.offsetHeight];`, css);
  for (const [width, height, viewer] of [
    [900, 600, [740, 500]],
    [1200, 800, [760, 500]],
  ]) {
    await session.cmd("POST", "/window/rect", { width, height });
    await waitFor(() => value(`return innerWidth === args[0] && innerHeight === args[1];`, width, height), {
      what: `a ${width}×${height} viewport`,
    });
    await openViewer(ids.gallery);
    assert.deepEqual(await box(".viewer"), viewer);
    assert.equal((await box(".viewer-side"))[0], 300);
    await closeViewer();
  }
  await session.cmd("POST", "/window/rect", { width: 1000, height: 660 });

  await openViewer(ids.gallery);
  const arrowOpacity = () => value(`return getComputedStyle(document.querySelector(".nav-arrow.right")).opacity;`);
  await pointerTo(5, 5);
  await waitFor(async () => (await arrowOpacity()) === "0", { what: "hidden arrows" });
  await pointerOver(".viewer-media");
  await waitFor(async () => (await arrowOpacity()) === "1", { what: "the arrows over the media" });
  assert.equal(await value(`return getComputedStyle(document.querySelector(".dots .on")).width;`), "16px");
  await closeViewer();

  // The item menu drawn over a toast: the menu is moved onto the toast, and the point in the
  // middle of both belongs to the menu. The toast is that of the menu's own "复制链接".
  let onTop;
  for (let attempt = 0; attempt < 3 && !onTop?.toast; attempt++) {
    await rightClickCard(ids.gallery);
    await clickButton("context", "复制链接");
    await rightClickCard(ids.gallery);
    onTop = await value(
      `const menu = document.querySelector(".menu.context");
       const toast = document.querySelector(".toast");
       if (!menu || !toast) return { menu: !!menu, toast: !!toast };
       const t = toast.getBoundingClientRect();
       menu.style.left = t.left + t.width / 2 - 20 + "px";
       menu.style.top = t.top + t.height / 2 - 10 + "px";
       const hit = document.elementFromPoint(t.left + t.width / 2, t.top + t.height / 2);
       return { menu: true, toast: true, inMenu: menu.contains(hit), inToast: toast.contains(hit) };`,
    );
  }
  assert.deepEqual(onTop, { menu: true, toast: true, inMenu: true, inToast: false });
  await session.press([keys.escape]);
  if (await value(`return !!document.querySelector(".menu.context");`)) await click(".heading h1");
});

test("delete goes through the native confirmation and closes the viewer", { timeout: 60000 }, async () => {
  await openViewer(ids.memo);
  await clickButton("viewer-actions", "更多");
  // The click returns once the native dialog has been answered.
  const clicked = clickButton("menu", "删除");
  const window = await waitFor(
    () => execFileSync("xdotool", ["search", "--name", "删除这条收藏？"], { encoding: "utf8" }).trim().split("\n")[0],
    { what: "the confirmation dialog" },
  );
  const geometry = execFileSync("xdotool", ["getwindowgeometry", "--shell", window], { encoding: "utf8" });
  const g = Object.fromEntries(
    geometry
      .trim()
      .split("\n")
      .map((line) => line.split("=")),
  );
  execFileSync("xdotool", ["windowfocus", "--sync", window]);
  // The rightmost button is OK.
  const okX = Number(g.X) + Number(g.WIDTH) - 40;
  const okY = Number(g.Y) + Number(g.HEIGHT) - 24;
  execFileSync("xdotool", ["mousemove", "--sync", String(okX), String(okY), "click", "1"]);
  await clicked;
  await waitFor(() => !stored().some((i) => i.id === ids.memo), { what: "the deletion" });
  await waitFor(async () => !(await value(`return !!document.querySelector(".viewer");`)), {
    what: "the viewer to close",
  });
  await waitForToast("已删除");
});
