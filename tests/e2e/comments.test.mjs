// Reading a Xiaohongshu note's comments in the real program: the key saved to the keyring from the
// page, the request the social-data API receives (its key and exact query), and the page of
// comments the page gets back, paged with the cursor and index it was given.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";
import { storedItem } from "./library-fixture.mjs";
import { siteFixture, xhsComments, xhsHugeComments, xhsNote } from "./site-fixture.mjs";

const fixture = siteFixture();
const apiKey = "tk-e2e-7Qm2vX9pLr4Wn8Zs";
// The note's link as the query's share_text: form-urlencoded, upper-case hex.
const encodedLink =
  "https%3A%2F%2Fwww.xiaohongshu.com%2Fexplore%2F6650c7f3000000001e03a8b2" +
  "%3Fxsec_token%3DABq0Jm9yVbHk3C1pZ7Xr8Lw2hYf5nTdQe4uGs6iKoMA%253D%26xsec_source%3Dpc_share";

let session;
const busyNoteId = randomUUID();
const hostileNoteId = randomUUID();

before(async () => {
  const home = makeHome({
    settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, commentsEnabled: true, language: "zh-Hans" },
  });
  const busyNote = storedItem(busyNoteId, { url: xhsHugeComments.link, title: "热门笔记", sourceName: "小红书" });
  // One more bare comment than a page may hold: a small reply that would read into gigabytes.
  const hostileNote = storedItem(hostileNoteId, {
    url: `${xhsHugeComments.link}?n=100001&bare`,
    title: "空评论",
    sourceName: "小红书",
  });
  writeFileSync(join(home.library, "items.json"), JSON.stringify([busyNote, hostileNote], null, 2));
  session = await Session.open({ home });
  const saved = await session.invoke("set_secret", { name: "tikhub-key", value: apiKey });
  assert.ok(saved.ok, saved.error);
  assert.equal(saved.value, null);
});

after(async () => {
  if (session) await session.stop();
});

const apiRequests = async () => (await fixture.requests()).filter((r) => r.host === "api.tikhub.io");

const comments = (cursor, index) =>
  session.invoke("note_comments", { url: xhsNote.link, cursor, index, pageArea: "UNFOLDED" });

async function setCommentsEnabled(enabled) {
  const current = await session.invoke("get_settings");
  assert.ok(current.ok, current.error);
  const saved = await session.invoke("save_settings", { settings: { ...current.value, commentsEnabled: enabled } });
  assert.ok(saved.ok, saved.error);
}

test("note_comments pages through the comments with the saved key", async () => {
  await setCommentsEnabled(true);
  const before = (await apiRequests()).length;

  const first = await comments("", 0);
  assert.ok(first.ok, first.error);
  assert.deepEqual(first.value, {
    comments: [
      {
        id: "6650d1f0000000001e03b6a1",
        author: "秋天的橘子",
        text: "路线好详细，收藏了🍂\n请问住的是哪家民宿？",
        likes: "128",
        avatar: "https://sns-avatar-qc.xhscdn.com/avatar/1040g2jo31fixtureavatarg5p3qbn7k0?imageView2/2/w/120/format/jpg",
        createdAt: 1716563140,
        location: "上海",
        replyCount: 3,
      },
      {
        id: "6650d2a1000000001e03b7c4",
        author: "徒步的阿青",
        text: "上周刚去过，银杏还没黄",
        likes: "0",
        avatar: null,
        createdAt: 1716563200,
        location: "浙江",
        replyCount: 0,
      },
    ],
    nextCursor: xhsComments.secondCursor,
    nextIndex: 1,
    pageArea: "UNFOLDED",
    hasMore: true,
  });

  // The page asks for the next page with what the first one gave.
  const second = await comments(first.value.nextCursor, first.value.nextIndex);
  assert.ok(second.ok, second.error);
  assert.deepEqual(second.value, {
    comments: [
      {
        id: "6650d3b2000000001e03c8d5",
        author: "山间风",
        text: '"第二天"的路线有点难走',
        likes: "7",
        avatar: null,
        createdAt: 1716563260,
        location: "江苏",
        replyCount: 0,
      },
    ],
    nextCursor: "",
    nextIndex: 2,
    pageArea: "UNFOLDED",
    hasMore: false,
  });

  const sent = (await apiRequests()).slice(before);
  const query = (cursor, index) =>
    `?share_text=${encodedLink}&cursor=${cursor}&index=${index}&pageArea=UNFOLDED&sort_strategy=latest_v2`;
  assert.deepEqual(
    sent.map((r) => [r.scheme, r.method, r.path]),
    [
      ["https", "GET", xhsComments.path + query("", 0)],
      ["https", "GET", xhsComments.path + query(xhsComments.secondCursor, 1)],
    ],
  );
  for (const r of sent) assert.equal(r.headers.authorization, `Bearer ${apiKey}`);
});

test("with comments turned off note_comments fails before any request", async () => {
  await setCommentsEnabled(false);
  const before = (await apiRequests()).length;
  const r = await comments("", 0);
  assert.equal(r.ok, false);
  assert.equal(r.error, "请先在设置中开启小红书评论");
  assert.equal((await apiRequests()).length, before);
});

const value = async (body, ...args) => {
  const r = await session.run(body, ...args);
  assert.ok(r.ok, r.error);
  return r.value;
};
const click = async (css) => {
  const found = await session.cmd("POST", "/element", { using: "css selector", value: css });
  await session.cmd("POST", `/element/${Object.values(found)[0]}/click`, {});
};
const rows = () => value(`return document.querySelectorAll(".comments > .comment").length;`);

// Opens the note's viewer, runs `check` and closes the viewer, also when the check failed.
async function inViewer(id, check) {
  await click('.nav-item[data-page="library"]');
  const card = `.card[data-id="${id}"]`;
  await waitFor(() => value(`return !!document.querySelector(args[0]);`, card), { what: "the card" });
  await click(card);
  await waitFor(() => value(`return !!document.querySelector(".viewer");`), { what: "the viewer" });
  try {
    await check();
  } finally {
    await click(".viewer-close");
  }
}

test("the viewer shows a page of 20,000 comments a step at a time, read off the window's thread", { timeout: 120000 }, async () => {
  await setCommentsEnabled(true);
  const lastText = () => value(`return [...document.querySelectorAll(".comments > .comment .comment-text")].at(-1)?.textContent;`);
  const moreButtons = () =>
    value(`return [...document.querySelectorAll(".comments > button.comments-more")].map((b) => b.textContent);`);

  await inViewer(busyNoteId, async () => {
    // The window's own reads from now on (a reply's read by a worker is the worker's entry).
    await value(`performance.clearResourceTimings(); return true;`);
    await click(".comments-toggle");
    // The first rows come a few per frame.
    await waitFor(async () => (await rows()) >= 50, { what: "the first rows", timeout: 60000 });
    assert.equal(await rows(), 50);
    assert.equal(await lastText(), "第 50 条评论");
    assert.deepEqual(await moreButtons(), ["显示更多评论"]);

    await click(".comments > button.comments-more");
    await waitFor(async () => (await rows()) === 100, { what: "the next rows" });
    assert.equal(await lastText(), "第 100 条评论");
    // The page's reply (megabytes, handed over as the address of its text) was read and parsed by
    // the panel's worker: the window read none of it.
    const windowReads = await value(`return performance.getEntriesByType("resource").map((e) => e.name);`);
    assert.deepEqual(windowReads.filter((name) => name.includes("/.reply/")), []);
  });
});

test("a page listing more comments than a page holds is refused with its text", { timeout: 120000 }, async () => {
  await setCommentsEnabled(true);
  await inViewer(hostileNoteId, async () => {
    await click(".comments-toggle");
    const shown = () =>
      value(`return document.querySelector(".comments .notice.danger")?.textContent ?? document.querySelector(".comments > .comment")?.textContent ?? null;`);
    await waitFor(shown, { what: "the panel's rows or error", timeout: 60000 });
    assert.equal(await shown(), "TikHub 返回的评论过多（一页超过 100000 条）");
    assert.equal(await rows(), 0);
  });
});
