// The Notes page in the real program, on an items.json fixture with small real images: typing in
// the omnibox filters the notes, the item menu moves an item into a folder and deletes one after
// the real GTK confirmation (answered with xdotool), and a failed item is retried.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Session, makeHome, waitFor } from "./webdriver.mjs";
import { storedItem } from "./library-fixture.mjs";
import { siteFixture } from "./site-fixture.mjs";
import { write_sample_jpegs } from "../../bench/sample_images.mjs";

let home;
let session;
const ids = { sea: randomUUID(), hill: randomUUID(), memo: randomUUID(), failed: randomUUID() };

const item = storedItem;

function writeLibrary({ home: folder, library }) {
  mkdirSync(join(folder, "samples"));
  const samples = write_sample_jpegs(join(folder, "samples"));
  const media = (id, k) => {
    mkdirSync(join(library, "media", id), { recursive: true });
    writeFileSync(join(library, "media", id, `${k}.jpg`), readFileSync(samples[k]));
    return `media/${id}/${k}.jpg`;
  };
  const minutesAgo = (n) => new Date(Date.now() - n * 60000).toISOString();
  const items = [
    item(ids.sea, {
      url: "https://x.com/someone/status/101",
      title: "海边的日落",
      author: "Ann",
      createdAt: minutesAgo(1),
      assets: [{ kind: "image", file: media(ids.sea, 0) }],
      tags: ["旅行"],
    }),
    item(ids.hill, {
      url: "https://x.com/someone/status/102",
      title: "山里的清晨",
      createdAt: minutesAgo(2),
      assets: [
        { kind: "image", file: media(ids.hill, 1) },
        { kind: "live", file: media(ids.hill, 2) },
      ],
      collection: "读书",
    }),
    item(ids.memo, { title: "随手记", text: "海边散步\n第二行", sourceName: "文字", createdAt: minutesAgo(3) }),
    item(ids.failed, {
      url: "https://x.com/someone/status/103",
      title: "没存下来的帖子",
      createdAt: minutesAgo(4),
      status: "failed",
      error: "网络错误",
    }),
  ];
  writeFileSync(join(library, "items.json"), JSON.stringify(items, null, 2));
}

const stored = () => JSON.parse(readFileSync(join(home.library, "items.json"), "utf8"));

async function value(body, ...args) {
  const r = await session.run(body, ...args);
  assert.ok(r.ok, r.error);
  return r.value;
}

const cards = () => value(`return [...document.querySelectorAll(".card")].map((c) => c.dataset.id);`);
const chips = () => value(`return [...document.querySelectorAll(".chip")].map((c) => c.textContent);`);
const heading = () => value(`return document.querySelector(".heading h1").textContent;`);

async function find(css) {
  const found = await session.cmd("POST", "/element", { using: "css selector", value: css });
  return Object.values(found)[0];
}

async function click(css) {
  await session.cmd("POST", `/element/${await find(css)}/click`, {});
}

async function clickMenuEntry(label) {
  const r = await session.cmd("POST", "/element", {
    using: "xpath",
    value: `//div[contains(@class,"context")]/button[normalize-space(.)="${label}"]`,
  });
  await session.cmd("POST", `/element/${Object.values(r)[0]}/click`, {});
}

// A real right click in the middle of the card, through the WebDriver pointer actions.
async function rightClick(id) {
  const [x, y] = await value(
    `const card = document.querySelector(\`.card[data-id="\${args[0]}"]\`);
     card.scrollIntoView({ block: "center" });
     const r = card.getBoundingClientRect();
     return [Math.round(r.left + r.width / 2), Math.round(r.top + Math.min(r.height / 2, 60))];`,
    id,
  );
  await session.cmd("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [
          { type: "pointerMove", origin: "viewport", x, y },
          { type: "pointerDown", button: 2 },
          { type: "pointerUp", button: 2 },
        ],
      },
    ],
  });
  await waitFor(() => value(`return document.querySelector(".menu.context") !== null;`), { what: "the item menu" });
  // A right click opens the menu only, not the viewer.
  assert.equal(await value(`return document.querySelector(".viewer");`), null);
}

// Answers the native confirmation: clicks its rightmost (OK) button, or presses Escape.
async function answerConfirmation(confirm) {
  const window = await waitFor(
    () => execFileSync("xdotool", ["search", "--name", "删除这条收藏？"], { encoding: "utf8" }).trim().split("\n")[0],
    { what: "the confirmation dialog" },
  );
  const geometry = execFileSync("xdotool", ["getwindowgeometry", "--shell", window], { encoding: "utf8" });
  const g = Object.fromEntries(geometry.trim().split("\n").map((line) => line.split("=")));
  execFileSync("xdotool", ["windowfocus", "--sync", window]);
  if (confirm) {
    execFileSync("xdotool", ["mousemove", "--sync", String(Number(g.X) + Number(g.WIDTH) - 40), String(Number(g.Y) + Number(g.HEIGHT) - 24), "click", "1"]);
  } else {
    execFileSync("xdotool", ["key", "Escape"]);
  }
}

before(async () => {
  await siteFixture().hold(["x.com"]);
  home = makeHome({
    settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off", language: "zh-Hans" },
  });
  writeLibrary(home);
  session = await Session.open({ home });
  await waitFor(async () => (await value(`return document.querySelectorAll(".recent-row").length;`)) === 4, {
    what: "the home page's recent items",
  });
});

after(async () => {
  if (session) await session.stop();
});

test("typing in the omnibox filters the Notes page", { timeout: 60000 }, async () => {
  const input = await find(".omnibox input");
  await session.cmd("POST", `/element/${input}/value`, { text: "海边" });
  await session.cmd("POST", `/element/${input}/value`, { text: "\uE007" });
  await waitFor(async () => (await heading()) === "搜索结果", { what: "the search results" });
  assert.deepEqual(await cards(), [ids.sea, ids.memo]);
  assert.deepEqual(await chips(), ["全部2", "图片1", "实况0"]);
  // The chosen chip narrows the cards but not the counts.
  await click(".chip:nth-child(2)");
  assert.deepEqual(await cards(), [ids.sea]);
  assert.deepEqual(await chips(), ["全部2", "图片1", "实况0"]);
  assert.equal(await value(`return getComputedStyle(document.querySelector(".chip.on span")).opacity;`), "0.6");
  // Favourites clears the query; back on Notes every item shows again under "全部".
  await click('.nav-item[data-page="favorites"]');
  await click('.nav-item[data-page="library"]');
  await click(".chip:nth-child(1)");
  assert.equal(await heading(), "全部笔记");
  assert.deepEqual(await cards(), [ids.sea, ids.hill, ids.memo, ids.failed]);
  assert.deepEqual(await chips(), ["全部4", "图片2", "实况1", "失败1"]);
});

test("card titles are cut after two lines and text excerpts after six", { timeout: 60000 }, async () => {
  // Copies of a title and of an excerpt with far more lines, laid out by WebKit beside the originals
  // (WebKit rounds each line box to whole pixels, hence the tolerance).
  const cut = await value(`
    const measure = (original, text) => {
      const copy = original.cloneNode(false);
      copy.textContent = text;
      original.after(copy);
      const style = getComputedStyle(copy);
      const line = parseFloat(style.lineHeight);
      const content = copy.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      const result = { lines: content / line, overflows: copy.scrollHeight > copy.clientHeight };
      copy.remove();
      return result;
    };
    const long = Array.from({ length: 40 }, (_, k) => "很长的标题" + k).join(" ");
    const many = Array.from({ length: 20 }, (_, k) => "第" + k + "行").join("\\n");
    return {
      title: measure(document.querySelector('.card[data-id="${ids.sea}"] .card-body h3'), long),
      excerpt: measure(document.querySelector('.card[data-id="${ids.memo}"] .card-excerpt'), many),
      short: measure(document.querySelector('.card[data-id="${ids.memo}"] .card-excerpt'), "一行\\n两行"),
    };`);
  assert.ok(Math.abs(cut.title.lines - 2) < 0.2 && cut.title.overflows, JSON.stringify(cut.title));
  assert.ok(Math.abs(cut.excerpt.lines - 6) < 0.2 && cut.excerpt.overflows, JSON.stringify(cut.excerpt));
  assert.ok(Math.abs(cut.short.lines - 2) < 0.2 && !cut.short.overflows, JSON.stringify(cut.short));
});

test("the item menu moves an item into another folder", { timeout: 60000 }, async () => {
  await rightClick(ids.sea);
  await clickMenuEntry("移动到文件夹");
  await clickMenuEntry("读书");
  await waitFor(() => stored().find((i) => i.id === ids.sea).collection === "读书", { what: "items.json" });
  await waitFor(async () => (await value(`return document.querySelector(".toast")?.textContent;`)) === "已移动到文件夹", {
    what: "the toast",
  });
  // The sidebar's folder list follows the new counts; of equal counts the newer folder comes first.
  await waitFor(
    async () =>
      JSON.stringify(await value(`return [...document.querySelectorAll(".nav-item.source")].map((b) => b.textContent);`)) ===
      JSON.stringify(["读书2", "收件箱2"]),
    { what: "the folder list" },
  );
});

test("delete asks the native confirmation and deletes only when confirmed", { timeout: 60000 }, async () => {
  for (const confirm of [false, true]) {
    await rightClick(ids.memo);
    // The click returns once the native dialog has been answered.
    const clicked = clickMenuEntry("删除");
    await answerConfirmation(confirm);
    await clicked;
    if (confirm) {
      await waitFor(() => !stored().some((i) => i.id === ids.memo), { what: "the deletion" });
      await waitFor(async () => !(await cards()).includes(ids.memo), { what: "the card to leave" });
    } else {
      await sleep(500);
      assert.ok(stored().some((i) => i.id === ids.memo));
    }
  }
});

test("retry sends a failed item to archiving again", { timeout: 60000 }, async () => {
  await click(`.card[data-id="${ids.failed}"] .card-state button`);
  await waitFor(() => stored().find((i) => i.id === ids.failed).status === "pending", { what: "the pending item" });
  await waitFor(
    async () => (await value(`return document.querySelector('.card[data-id="${ids.failed}"] .card-state.pending')?.textContent;`)) === "正在采集…",
    { what: "the pending card" },
  );
  // The click did not open the viewer.
  assert.equal(await value(`return document.querySelector(".viewer");`), null);
});
