// Control+"," to the settings page's general section painted, in the real program: the time from
// the key press (its event time in the page) to two animation frames after the section's heading
// exists, over repeated opens from the home page. Beside it, the round trip of `library_info`,
// which the page asks at every open, and the same figures with an empty library as the baseline.
// Usage: DISPLAY=... TESSARY_BINARY=build/src/tessary node bench/settings_open.mjs [counts] [runs]
//        (counts default 0,10000; runs default 20)
import { linkSync, mkdirSync } from "node:fs";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "../tests/e2e/webdriver.mjs";
import { storedItem } from "../tests/e2e/library-fixture.mjs";
import { settingsPage } from "../tests/e2e/settings-fixture.mjs";
import { write_sample_jpegs } from "./sample_images.mjs";

const counts = (process.argv[2] ?? "0,10000").split(",").map(Number);
const runs = Number(process.argv[3] ?? 20);

// `count` items in a few folders and tags, each with its own media folder holding one image (a
// link to one of the sample JPEGs), and one in fifty failed recently.
function writeLibrary(library, count, samples) {
  const items = [];
  for (let n = 0; n < count; n++) {
    const id = `bench-${String(n).padStart(6, "0")}`;
    mkdirSync(join(library, "media", id), { recursive: true });
    linkSync(samples[n % samples.length], join(library, "media", id, "0.jpg"));
    items.push(
      storedItem(id, {
        url: `https://x.com/someone/status/${n}`,
        title: `笔记 ${n}`,
        text: `第 ${n} 条的正文`,
        collection: ["收件箱", "旅行", "读书", "工作"][n % 4],
        tags: n % 3 === 0 ? ["海"] : n % 3 === 1 ? ["山", "海"] : [],
        assets: [{ kind: "image", file: `media/${id}/0.jpg` }],
        ...(n % 50 === 0 && { status: "failed", error: "网络错误" }),
      }),
    );
  }
  writeFileSync(join(library, "items.json"), JSON.stringify(items));
  writeFileSync(
    join(library, "collections.json"),
    JSON.stringify({ folders: ["收件箱", "旅行", "读书", "工作"], tags: ["海", "山"] }),
  );
}

// In the page: for each Control+"," the key event's time, the time the general section's heading
// appeared, and the end of the second animation frame after that.
const pageTimer = `
  window.__open = { runs: [] };
  window.addEventListener("keydown", (event) => {
    if (!event.ctrlKey || event.key !== ",") return;
    const run = { key: event.timeStamp, heading: 0, painted: 0 };
    window.__open.runs.push(run);
    const shown = () => document.querySelector(".settings-title") !== null;
    const frames = () =>
      requestAnimationFrame(() => requestAnimationFrame(() => (run.painted = performance.now())));
    if (shown()) {
      run.heading = performance.now();
      frames();
      return;
    }
    const observer = new MutationObserver(() => {
      if (!shown()) return;
      observer.disconnect();
      run.heading = performance.now();
      frames();
    });
    observer.observe(document.body, { childList: true, subtree: true });
  }, true);
  return true;`;

const percentile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const fmt = (xs) =>
  `median ${percentile(xs, 0.5).toFixed(1)} ms, p95 ${percentile(xs, 0.95).toFixed(1)} ms, ` +
  `min ${Math.min(...xs).toFixed(1)} ms (${xs.length} runs)`;

async function measure(count, samples) {
  const home = makeHome({
    settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off", language: "zh-Hans" },
  });
  if (count > 0) writeLibrary(home.library, count, samples);
  const session = await Session.start({ home });
  try {
    await waitFor(async () => (await session.run(`return document.documentElement.dataset.ready === "1";`)).value, {
      timeout: 180000,
      what: "the main page",
    });
    await session.cmd("POST", "/timeouts", { script: 600000 });
    const page = settingsPage(session);
    await page.setWindow(1000, 660);
    await page.value(pageTimer);
    const settle = () => new Promise((r) => setTimeout(r, 800));
    const home_page = () =>
      page.value(`document.querySelector('.nav-item[data-page="insights"]').click(); return true;`);

    // One open to warm the page's code and caches, not counted.
    await page.open();
    await home_page();
    await settle();
    await page.value(`window.__open.runs = []; return true;`);

    for (let n = 0; n < runs; n++) {
      await page.open();
      await waitFor(() => page.value(`return window.__open.runs.at(-1)?.painted > 0;`), { what: "the painted section" });
      await home_page();
      await settle();
    }
    const timed = await page.value(`return window.__open.runs;`);
    const total = timed.map((r) => r.painted - r.key);
    const render = timed.map((r) => r.heading - r.key);
    const paint = timed.map((r) => r.painted - r.heading);

    // library_info's round trip from the page, with the page showing the home page.
    const module = await session.moduleUrl();
    const info = await page.value(
      `const m = await import(args[0]);
       const times = [];
       for (let n = 0; n < args[1]; n++) {
         const start = performance.now();
         const r = await m.invoke("library_info");
         times.push(performance.now() - start);
         if (r && r.ok === false) throw new Error(r.error);
       }
       return times;`,
      module,
      Math.max(5, Math.min(runs, 10)),
    );
    console.log(`--- ${count} items`);
    console.log(`Control+"," to the general section painted: ${fmt(total)}`);
    console.log(`  key press to heading in the DOM: ${fmt(render)}`);
    console.log(`  heading to two frames later:     ${fmt(paint)}`);
    console.log(`library_info round trip:          ${fmt(info)}`);
  } finally {
    await session.stop();
  }
}

const samples_dir = join(makeHome().home, "samples");
mkdirSync(samples_dir, { recursive: true });
const samples = write_sample_jpegs(samples_dir);
for (const count of counts) await measure(count, samples);
