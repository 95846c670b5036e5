// What a user meets on the pages at the window sizes they use: every card of every chip can be
// scrolled to and opened, a settings section opens at its top, and controls that cannot be used
// now look so (dimmed, the not-allowed cursor, no hover look) in both themes, with and without a
// skin.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";
import { storedItem } from "./library-fixture.mjs";
import { settingsPage } from "./settings-fixture.mjs";
import { write_sample_jpegs } from "../../bench/sample_images.mjs";

const sizes = [
  [820, 560],
  [1000, 660],
  [1440, 900],
];

const baseSettings = {
  petEnabled: false,
  trayEnabled: false,
  hotkeyEnabled: false,
  clipboardMode: "off",
  language: "zh-Hans",
};

async function value(session, body, ...args) {
  const r = await session.run(body, ...args);
  assert.ok(r.ok, r.error);
  return r.value;
}

async function setWindow(session, width, height) {
  await session.cmd("POST", "/window/rect", { width, height });
  await waitFor(() => value(session, `return innerWidth === args[0] && innerHeight === args[1];`, width, height), {
    what: `a ${width}×${height} viewport`,
  });
}

const painted = (session) =>
  value(session, `await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;`);

// A library of 219 items, three of them with pictures, one live photo and a few failed ones, as a
// user collects them: mostly text notes of different lengths.
function writeLibrary({ home: folder, library }) {
  mkdirSync(join(folder, "samples"));
  const samples = write_sample_jpegs(join(folder, "samples"));
  const items = [];
  const pictured = new Set([5, 120, 214]);
  for (let n = 0; n < 219; n++) {
    const id = randomUUID();
    const fields = {
      url: `https://x.com/someone/status/${1000 + n}`,
      title: `笔记 ${n}`,
      text: "一段文字。".repeat(1 + (n % 9)),
      createdAt: new Date(Date.now() - n * 60000).toISOString(),
    };
    if (pictured.has(n)) {
      const k = [...pictured].indexOf(n);
      mkdirSync(join(library, "media", id), { recursive: true });
      writeFileSync(join(library, "media", id, "0.jpg"), readFileSync(samples[k]));
      fields.assets = [{ kind: n === 214 ? "live" : "image", file: `media/${id}/0.jpg` }];
    }
    if (n % 50 === 7) Object.assign(fields, { status: "failed", error: "网络错误" });
    items.push(storedItem(id, fields));
  }
  writeFileSync(join(library, "items.json"), JSON.stringify(items));
  return items;
}

let home;
let session;
let items;

before(async () => {
  home = makeHome({ settings: baseSettings });
  items = writeLibrary(home);
  session = await Session.open({ home });
});

after(async () => {
  if (session) await session.stop();
});

async function find(css) {
  const found = await session.cmd("POST", "/element", { using: "css selector", value: css });
  return Object.values(found)[0];
}

test("every card of every chip lies in the scrollable content and opens the viewer", { timeout: 240000 }, async () => {
  await session.cmd("POST", `/element/${await find('.nav-item[data-page="library"]')}/click`, {});
  await waitFor(async () => (await value(session, `return document.querySelectorAll(".card").length;`)) === 219, {
    what: "the Notes page",
  });
  const faults = [];
  for (const [width, height] of sizes) {
    await setWindow(session, width, height);
    const chips = await value(session, `return document.querySelectorAll(".chip").length;`);
    for (let c = 0; c < chips; c++) {
      const where = `chip ${c} at ${width}×${height}`;
      await value(session, `document.querySelectorAll(".chip")[args[0]].click(); return true;`, c);
      const expected = await value(session, `return Number(document.querySelectorAll(".chip")[args[0]].querySelector("span").textContent);`, c);
      await waitFor(async () => (await value(session, `return document.querySelectorAll(".card").length;`)) === expected, {
        what: `the cards of ${where}`,
      });
      await painted(session);
      // Each card, scrolled to, lies within the scrolling content and is what a pointer meets at
      // its middle.
      const misplaced = await value(
        session,
        `const content = document.querySelector(".content");
         const bad = [];
         for (const card of document.querySelectorAll(".card")) {
           card.scrollIntoView({ block: "nearest" });
           const box = card.getBoundingClientRect();
           const view = content.getBoundingClientRect();
           const inside = box.height > 0 && box.top >= view.top - 1 && box.bottom <= view.bottom + 1 &&
             box.left >= view.left - 1 && box.right <= view.right + 1;
           const hit = document.elementFromPoint(box.left + box.width / 2, box.top + Math.min(box.height / 2, 40));
           if (!inside || !card.contains(hit)) bad.push(card.dataset.id);
         }
         content.scrollTop = 0;
         return bad;`,
      );
      if (misplaced.length > 0) faults.push(`${where}: ${misplaced.length} of ${expected} cards out of reach`);
      // A real click on each card of the short lists, and on a spread of the long one, opens the
      // viewer on that item. The viewer's code may still be on its way at the first open, and a
      // busy machine takes seconds to draw it: the wait is the suite's usual one.
      const ids = await value(session, `return [...document.querySelectorAll(".card")].map((c) => c.dataset.id);`);
      const step = ids.length > 20 ? 37 : 1;
      for (let i = 0; i < ids.length; i += step) {
        const card = await find(`.card[data-id="${ids[i]}"] .card-body h3`);
        const clicked = await session.cmd("POST", `/element/${card}/click`, {}).then(
          () =>
            waitFor(() => value(session, `return document.querySelector(\`.viewer[data-id="\${args[0]}"]\`) !== null;`, ids[i]), {
              what: "the viewer on that item",
            }),
        ).catch((e) => e);
        if (clicked instanceof Error) faults.push(`${where}: card ${i} does not open: ${clicked.message.slice(0, 300)}`);
        // Closed whether or not it opened in time, so that a late viewer does not cover the next card.
        await session.press(["\uE00C"]);
        await waitFor(() => value(session, `return document.querySelector(".viewer") === null;`), { what: "the viewer to close" });
      }
    }
    await value(session, `document.querySelectorAll(".chip")[0].click(); return true;`);
  }
  await setWindow(session, 1000, 660);
  assert.deepEqual(faults, []);
});

test("a settings section opens at its top", { timeout: 60000 }, async () => {
  const page = settingsPage(session);
  await page.open();
  await setWindow(session, 820, 560);
  const sections = await page.sectionCount();
  for (let s = 0; s < sections; s++) {
    // Scroll the section column to its end, then open the next section from the navigation.
    await value(session, `const c = document.querySelector(".settings"); c.scrollTop = c.scrollHeight; return true;`);
    await page.section((s + 1) % sections);
    await painted(session);
    const top = await value(session, `return document.querySelector(".settings").scrollTop;`);
    assert.equal(top, 0, `section ${(s + 1) % sections}`);
  }
  await setWindow(session, 1000, 660);
});

// Without compositing (WebKit's mode where the GPU cannot be used, and these tests' own), the page's
// thread repaints the changed part of the window on every change, and a blurred shadow is blurred
// afresh each time: the home page's cards alone cost 30 ms a frame at 1000×660, 150 ms at
// 1600×1000. So nothing drawn at rest carries one; only what opens for a moment (a menu, the viewer,
// a hovered card) may.
test("the pages at rest draw no blurred shadow, in either theme", { timeout: 120000 }, async () => {
  const blurred = `const found = new Set();
    for (const e of document.querySelectorAll("body *")) {
      const shadow = getComputedStyle(e).boxShadow;
      if (shadow === "none") continue;
      // Each shadow's lengths are its offsets, its blur and its spread; a comma inside a colour is
      // not between shadows.
      for (const one of shadow.split(/,(?![^(]*\\))/)) {
        const lengths = one.match(/-?[\\d.]+px/g) ?? [];
        if (parseFloat(lengths[2] ?? "0") > 0) found.add(e.className || e.tagName);
      }
    }
    return [...found];`;
  const faults = [];
  for (const appearance of ["light", "dark"]) {
    const saved = await session.invoke("get_settings");
    assert.ok(saved.ok, saved.error);
    const r = await session.invoke("save_settings", { settings: { ...saved.value, appearance } });
    assert.ok(r.ok, r.error);
    await waitFor(() => value(session, `return document.documentElement.dataset.theme === args[0];`, appearance), {
      what: `the ${appearance} theme`,
    });
    for (const [page, ready] of [
      ["insights", ".stat-card"],
      ["library", ".card"],
      ["settings", ".settings-layout"],
    ]) {
      await value(session, `document.querySelector(\`.nav-item[data-page="\${args[0]}"]\`).click(); return true;`, page);
      await waitFor(() => value(session, `return document.querySelector(args[0]) !== null;`, ready), { what: `the ${page} page` });
      await painted(session);
      // Away from every control, so that no hover look counts.
      await session.cmd("POST", "/actions", {
        actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: "viewport", x: 2, y: 2 }] }],
      });
      await painted(session);
      for (const which of await value(session, blurred)) faults.push(`${appearance} ${page}: ${which}`);
    }
  }
  assert.deepEqual(faults, []);
});

// The look of the disabled button `which` (its text, or a selector) against its look under a
// hovering pointer.
async function disabledLook(which) {
  const box = await value(
    session,
    `for (const old of document.querySelectorAll("[data-probe]")) delete old.dataset.probe;
     const b = args[0].startsWith(".")
       ? document.querySelector(args[0])
       : [...document.querySelectorAll("button")].find((n) => n.textContent.trim() === args[0]);
     if (!b) throw new Error("no button " + args[0]);
     if (!b.disabled) throw new Error("not disabled: " + args[0]);
     b.dataset.probe = "1";
     b.scrollIntoView({ block: "center" });
     const r = b.getBoundingClientRect();
     return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
    which,
  );
  const style = `const s = getComputedStyle(document.querySelector("[data-probe]"));
     return { opacity: Number(s.opacity), cursor: s.cursor, background: s.backgroundColor, color: s.color };`;
  const move = (x, y) =>
    session.cmd("POST", "/actions", {
      actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: "viewport", x, y }] }],
    });
  await move(2, 2);
  await painted(session);
  const resting = await value(session, style);
  await move(box[0], box[1]);
  await painted(session);
  const hovered = await value(session, style);
  return { resting, hovered };
}

test("disabled controls look disabled in both themes, with and without a skin", { timeout: 180000 }, async () => {
  // An empty library, so that "清空" is disabled too.
  await session.stop();
  home = makeHome({ settings: { ...baseSettings, webdavSyncEnabled: false, downloadMedia: false } });
  session = await Session.open({ home });
  const page = settingsPage(session);
  // Each button the pages disable in a fresh program with an empty library, by its section.
  const buttons = [
    [null, "采集"],
    ["收藏同步", "立即同步"],
    ["数据与存储", "清空"],
    ["保存方式", ".switch:disabled"],
    ["智能翻译", "保存"],
    ["高级设置", "保存 Cookies"],
  ];
  for (const look of [
    { appearance: "light", skinId: "" },
    { appearance: "dark", skinId: "" },
    { appearance: "light", skinId: "tessary.paper" },
    { appearance: "dark", skinId: "tessary.midnight" },
  ]) {
    const saved = await session.invoke("get_settings");
    assert.ok(saved.ok, saved.error);
    const r = await session.invoke("save_settings", { settings: { ...saved.value, ...look } });
    assert.ok(r.ok, r.error);
    await waitFor(
      () => value(session, `return (document.documentElement.dataset.skin === "on") === args[0];`, look.skinId !== ""),
      { what: "the skin to apply" },
    );
    for (const [section, which] of buttons) {
      if (section === null) {
        await value(session, `document.querySelector('.nav-item[data-page="insights"]').click(); return true;`);
      } else {
        if (!(await value(session, `return document.querySelector(".settings-layout") !== null;`))) await page.open();
        await page.section(section);
      }
      const where = `${which} in ${JSON.stringify(look)}`;
      const { resting, hovered } = await waitFor(() => disabledLook(which), { what: where });
      assert.ok(resting.opacity <= 0.6, `${where}: opacity ${resting.opacity}`);
      assert.equal(resting.cursor, "not-allowed", where);
      assert.deepEqual(hovered, resting, `${where}: the hover look`);
    }
  }
});
