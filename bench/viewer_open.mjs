// Opening the item viewer on the Notes page of the real program with a large library: from a click
// on a card to the viewer's first image painted (loaded, decoded, then two animation frames), timed
// in the page with performance.now(). The library's items hold small PNGs.
// Usage, from the repository root after a full build:
//   TESSARY_BINARY=$PWD/build/src/tessary bash tests/e2e/run-in-netns.sh \
//     node bench/viewer_open.mjs [items, default 10000] [opens, default 20]
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { linkSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { storedItem } from "../tests/e2e/library-fixture.mjs";
import { Session, makeHome, waitFor } from "../tests/e2e/webdriver.mjs";
import { write_sample_jpegs } from "./sample_images.mjs";

const count = Number(process.argv[2] ?? 10000);
const opens = Math.max(15, Number(process.argv[3] ?? 20));

// Half-size PNG copies of the sample pictures; every item links its own file to one of them, so
// each has its own address, as in a real library.
function samplePngs(folder) {
  return write_sample_jpegs(folder).map((jpeg) => {
    const png = jpeg.replace(/\.jpg$/, ".png");
    execFileSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", "-i", jpeg, "-vf", "scale=iw/2:ih/2", png]);
    return png;
  });
}

function writeLibrary(library, pngs) {
  const started = Date.now();
  const items = [];
  for (let i = 0; i < count; i++) {
    const id = randomUUID();
    const folder = join(library, "media", id);
    mkdirSync(folder, { recursive: true });
    // Every fifth item is a gallery of three pictures.
    const pictures = i % 5 === 0 ? 3 : 1;
    const assets = [];
    for (let k = 0; k < pictures; k++) {
      linkSync(pngs[(i + k) % pngs.length], join(folder, `${k}.png`));
      assets.push({ kind: "image", file: `media/${id}/${k}.png` });
    }
    items.push(
      storedItem(id, {
        url: `https://x.com/someone/status/${1700000000000000000n + BigInt(i)}`,
        title: `海边第 ${i} 天`,
        text: `第 ${i} 条：风很大，浪也很大。#旅行`,
        createdAt: new Date(started - i * 60000).toISOString(),
        collection: ["收件箱", "旅行", "食谱", "读书"][i % 4],
        tags: i % 3 === 0 ? ["旅行"] : [],
        assets,
      }),
    );
  }
  writeFileSync(join(library, "items.json"), JSON.stringify(items));
}

// In the page: the moments of one open, from the click to the first image painted.
const watcher = `
  window.__viewerOpen = (id) => new Promise((resolve, reject) => {
    const marks = {};
    window.addEventListener("click", (event) => (marks.click = event.timeStamp), { capture: true, once: true });
    const image = () => document.querySelector('.viewer[data-id="' + id + '"] .viewer-media img');
    const limit = setTimeout(() => reject(new Error("no viewer image within 20 s")), 20000);
    const seen = async () => {
      const img = image();
      if (!img) return false;
      marks.viewer = performance.now();
      if (!img.complete)
        await new Promise((done) => {
          img.addEventListener("load", done, { once: true });
          img.addEventListener("error", done, { once: true });
        });
      marks.loaded = performance.now();
      await img.decode().catch(() => undefined);
      marks.decoded = performance.now();
      await new Promise((done) => requestAnimationFrame(done));
      marks.frame = performance.now();
      await new Promise((done) => requestAnimationFrame(done));
      marks.painted = performance.now();
      marks.natural = img.naturalWidth;
      clearTimeout(limit);
      resolve(marks);
      return true;
    };
    const observer = new MutationObserver(() => {
      if (image()) {
        observer.disconnect();
        seen();
      }
    });
    observer.observe(document.body, { childList: true, subtree: true });
  });
  return true;`;

// In the page: scrolls the list to a fraction of its height and gives a card that is wholly in view,
// not opened before, once its picture has loaded.
const pickCard = `
  const [fraction, opened] = args;
  const content = document.querySelector(".content");
  content.scrollTop = (content.scrollHeight - content.clientHeight) * fraction;
  // The windowed list draws the cards of the new place over the next frames.
  let card;
  for (let i = 0; i < 50 && !card; i++) {
    await new Promise((done) => setTimeout(done, 100));
    const box = content.getBoundingClientRect();
    card = [...document.querySelectorAll(".content .card")].find((c) => {
      const r = c.getBoundingClientRect();
      return r.top >= box.top && r.top + 120 <= box.bottom && !opened.includes(c.dataset.id) && c.querySelector("img");
    });
  }
  if (!card) return null;
  const img = card.querySelector("img");
  for (let i = 0; i < 100 && !img.complete; i++) await new Promise((done) => setTimeout(done, 50));
  return card.dataset.id;`;

const percentile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const fmt = (xs) => `median ${percentile(xs, 0.5).toFixed(1)} ms, p95 ${percentile(xs, 0.95).toFixed(1)} ms`;

const home = makeHome({
  settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off", language: "zh-Hans" },
});
const samples = join(home.home, "samples");
mkdirSync(samples, { recursive: true });
writeLibrary(home.library, samplePngs(samples));

const session = await Session.start({ home });
const ok = (r) => {
  if (!r.ok) throw new Error(r.error);
  return r.value;
};
try {
  await waitFor(async () => (await session.run(`return document.documentElement.dataset.ready === "1";`)).value, {
    timeout: 120000,
    what: "the main page",
  });
  await session.cmd("POST", "/window/rect", { width: 1200, height: 800 });
  await session.cmd("POST", "/timeouts", { script: 120000 });
  ok(await session.run(`document.querySelector('.nav-item[data-page="library"]').click(); return true;`));
  await waitFor(async () => ok(await session.run(`return document.querySelectorAll(".content .card").length;`)) > 0, {
    timeout: 120000,
    what: "the cards",
  });
  await new Promise((r) => setTimeout(r, 2000));
  ok(await session.run(watcher));

  const opened = [];
  // `css` is put into the page for these opens only: a way to see what the drawing costs.
  const measure = async (label, times, css = "") => {
    ok(await session.run(`document.getElementById("bench-style")?.remove();
      const style = document.createElement("style");
      style.id = "bench-style";
      style.textContent = args[0];
      document.head.append(style);
      return true;`, css));
    const samplesOf = { total: [], render: [], frame: [], paint: [] };
    for (let n = 0; n < times; n++) {
      const fraction = ((opened.length + 1) * 0.61803) % 1;
      const id = ok(await session.run(pickCard, fraction, opened));
      if (!id) throw new Error(`no card in view at ${fraction}`);
      opened.push(id);
      ok(await session.run(`window.__pending = window.__viewerOpen(args[0]); return true;`, id));
      const card = Object.values(await session.cmd("POST", "/element", { using: "css selector", value: `.card[data-id="${id}"]` }))[0];
      await session.cmd("POST", `/element/${card}/click`, {});
      const m = ok(await session.run(`return await window.__pending;`));
      if (!(m.natural > 0)) throw new Error(`the viewer's image did not load: ${JSON.stringify(m)}`);
      samplesOf.total.push(m.painted - m.click);
      samplesOf.render.push(m.viewer - m.click);
      samplesOf.frame.push(m.frame - m.decoded);
      samplesOf.paint.push(m.painted - m.frame);
      ok(await session.run(`document.querySelector(".viewer-close").click(); return true;`));
      await waitFor(async () => !ok(await session.run(`return !!document.querySelector(".viewer");`)), {
        what: "the viewer to close",
      });
      await new Promise((r) => setTimeout(r, 300));
    }
    console.log(`${label}: click to first image painted ${fmt(samplesOf.total)}`);
    console.log(`  click to viewer in the DOM (React, image already loaded and decoded): ${fmt(samplesOf.render)}`);
    console.log(`  to the first frame: ${fmt(samplesOf.frame)}; that frame drawn: ${fmt(samplesOf.paint)}`);
  };

  // Floors: a small visible change in the same page to its frame drawn (the same two frames), and
  // a change over the whole window (a plain veil over the page, as the scrim is without its blur).
  const floor = async (css) =>
    ok(
      await session.run(
        `const mark = document.createElement("div");
         mark.style.cssText = args[0];
         const times = [];
         for (let i = 0; i < 20; i++) {
           await new Promise((done) => setTimeout(done, 200));
           const start = performance.now();
           if (mark.isConnected) mark.remove();
           else document.body.append(mark);
           await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
           times.push(performance.now() - start);
         }
         mark.remove();
         return times;`,
        css,
      ),
    );
  const small = await floor("position:fixed;left:0;bottom:0;width:12px;height:12px;z-index:60;background:#e5484d");
  const veil = await floor("position:fixed;inset:0;z-index:60;background:#00000059");

  // The first open warms the viewer's code up and is not counted.
  await measure("warm-up", 1);
  console.log(`--- ${count} items, ${opens} opens (goal: median ≤ 100 ms)`);
  console.log(`floor, a 12 px square shown or hidden to its frame drawn: ${fmt(small)}`);
  console.log(`floor, a veil over the whole window shown or hidden: ${fmt(veil)}`);
  await measure("as shipped", opens);
  // Where the time goes: the same opens without the backdrop blur, without the opening animations,
  // and without both.
  const blur = ".scrim { backdrop-filter: none !important; -webkit-backdrop-filter: none !important; }";
  const motion = ".scrim, .viewer { animation: none !important; }";
  const probes = Math.max(8, Math.round(opens / 2));
  await measure("without the backdrop blur", probes, blur);
  await measure("without the opening animations", probes, motion);
  await measure("without both", probes, blur + motion);
} finally {
  await session.stop();
}
