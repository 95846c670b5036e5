// The Notes and home pages of the real program with large libraries: times taken in the page with
// performance.now(), and the memory of the web process and of the whole program.
// Usage: DISPLAY=... TESSARY_BINARY=build/src/tessary TESSARY_WRITE_LIBRARY=build/bench/write_library \
//        node bench/notes_page.mjs [counts, default 0,10000,100000]
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "../tests/e2e/webdriver.mjs";
import { write_sample_jpegs } from "./sample_images.mjs";

const counts = (process.argv[2] ?? "0,10000,100000").split(",").map(Number);

function processes(pid) {
  const all = [];
  const visit = (p) => {
    all.push(p);
    for (const entry of readdirSync("/proc")) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
        if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === p) visit(Number(entry));
      } catch {}
    }
  };
  visit(pid);
  return all;
}

function pss_mib(pid) {
  try {
    return Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]) / 1024;
  } catch {
    return 0;
  }
}

function memory(pid) {
  const tree = processes(pid);
  const web = tree.filter((p) => {
    try {
      return readFileSync(`/proc/${p}/comm`, "utf8").startsWith("WebKitWebProces");
    } catch {
      return false;
    }
  });
  return {
    web: web.reduce((sum, p) => sum + pss_mib(p), 0),
    tree: tree.reduce((sum, p) => sum + pss_mib(p), 0),
  };
}

const percentile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const fmt = (xs) => `median ${percentile(xs, 0.5).toFixed(1)} ms, p95 ${percentile(xs, 0.95).toFixed(1)} ms`;

// In the page: times from an action, or from the list_items reply, to the next painted frame.
const page_helpers = `
  window.__bench ??= (() => {
    // The page parses every reply with JSON.parse: the item list's reply is the one that is a list.
    const bench = { replyAt: 0 };
    const parse = JSON.parse;
    JSON.parse = function (text, ...rest) {
      if (typeof text === "string" && text.startsWith("[")) bench.replyAt = performance.now();
      return parse.call(this, text, ...rest);
    };
    // The time from act() until the frame after it has been painted: React draws a click, a key
    // or an input at once; a list reply is drawn once it has been parsed.
    const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const cards = () => document.querySelectorAll(".content .card").length;
    bench.frameAfter = async (act) => {
      const start = performance.now();
      act();
      await painted();
      return { start, end: performance.now(), cards: cards() };
    };
    bench.frameAfterReply = async (act) => {
      bench.replyAt = 0;
      act();
      while (bench.replyAt === 0) await new Promise((resolve) => setTimeout(resolve, 1));
      await painted();
      return { start: bench.replyAt, end: performance.now(), cards: cards() };
    };
    return bench;
  })();
  return true;`;

async function measure(count, samples) {
  const home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off" } });
  if (count > 0) execFileSync(process.env.TESSARY_WRITE_LIBRARY, [home.library, String(count), ...samples]);
  const launchFile = join(home.home, "launch");
  writeFileSync(home.launcher, `#!/bin/sh\necho "$$" > "${launchFile}"\nexec "${process.env.TESSARY_BINARY}" "$@"\n`);
  const session = await Session.start({ home });
  await waitFor(async () => (await session.run(`return document.documentElement.dataset.ready === "1";`)).value, {
    timeout: 120000,
    what: "the main page",
  });
  const pid = Number(readFileSync(launchFile, "utf8").trim());
  await session.cmd("POST", "/timeouts", { script: 600000 });
  await waitFor(async () => (await session.run(`return document.querySelectorAll(".recent-row").length;`)).value >= Math.min(count, 6) || count === 0, { timeout: 120000, what: "the items" });
  const ok = (r) => {
    if (!r.ok) throw new Error(r.error);
    return r.value;
  };
  ok(await session.run(page_helpers));
  const result = { count };
  const settle = () => new Promise((r) => setTimeout(r, 1500));
  await settle();
  result.memHome = memory(pid);

  // A list reply while the home page shows: reply to the next frame.
  const reread = async () => {
    const r = ok(await session.run(`
      return await window.__bench.frameAfterReply(() => window.__TESSARY_DELIVER__({ event: "library-changed", payload: null }));`));
    return r.end - r.start;
  };
  result.homeAfterReply = await reread();

  // Switching to the Notes page.
  const toNotes = ok(await session.run(`return await window.__bench.frameAfter(() => document.querySelector('.nav-item[data-page="library"]').click());`));
  result.showNotes = toNotes.end - toNotes.start;
  result.cardsInDom = toNotes.cards;
  await settle();
  result.notesAfterReply = await reread();
  await settle();
  result.memNotes = memory(pid);
  const f = (x) => x.toFixed(1);
  console.log(`--- ${count} items`);
  console.log(`home: frame after list reply ${f(result.homeAfterReply)} ms; PSS web ${f(result.memHome.web)} MiB, tree ${f(result.memHome.tree)} MiB`);
  console.log(`notes: shown ${f(result.showNotes)} ms after the click (${result.cardsInDom} cards in the DOM); frame after list reply ${f(result.notesAfterReply)} ms; PSS web ${f(result.memNotes.web)} MiB, tree ${f(result.memNotes.tree)} MiB`);

  // A scripted scroll through the Notes page: frame intervals.
  result.scroll = ok(await session.run(`
    const content = document.querySelector(".content");
    const intervals = [];
    let last = performance.now();
    for (let i = 0; i < 240; i++) {
      content.scrollTop += 60;
      await new Promise((r) => requestAnimationFrame(r));
      const now = performance.now();
      intervals.push(now - last);
      last = now;
    }
    content.scrollTop = 0;
    return intervals;`));

  // Typing in the omnibox on the home page, then Enter to the filtered Notes page.
  ok(await session.run(`document.querySelector('.nav-item[data-page="insights"]').click(); return true;`));
  await settle();
  result.keys = ok(await session.run(`
    const input = document.querySelector(".omnibox input");
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    const times = [];
    for (const text of ["海", "海边", "海边 ", "海边 第", "海边 第1", "海边 第12"]) {
      const f = await window.__bench.frameAfter(() => {
        setter.call(input, text);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      });
      times.push(f.end - f.start);
    }
    return times;`));
  const enter = ok(await session.run(`
    const input = document.querySelector(".omnibox input");
    return await window.__bench.frameAfter(() =>
      input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));`));
  result.searchNotes = enter.end - enter.start;
  result.searchCards = enter.cards;
  await session.stop();
  return result;
}

const samples_dir = join(makeHome().home, "samples");
mkdirSync(samples_dir, { recursive: true });
const samples = write_sample_jpegs(samples_dir);
for (const count of counts) {
  const r = await measure(count, samples);
  const f = (x) => x.toFixed(1);
  console.log(`scroll: frame intervals ${fmt(r.scroll)}, ${((r.scroll.filter((x) => x <= 16.7).length / r.scroll.length) * 100).toFixed(0)} % within 16.7 ms`);
  console.log(`omnibox keystroke to frame: ${fmt(r.keys)}; Enter to the filtered Notes page ${f(r.searchNotes)} ms (${r.searchCards} cards)`);
}
