// What one change costs the page of a large library, in the real program under Xvfb, for three
// kinds of change, each on a fresh program: an edit (`update_item` of the newest item's title, the
// program's first save), a capture (`capture_shortcut` of a text), a removal (`delete_item` of the
// newest item) and a whole re-read (a
// "library-changed" of the whole library delivered to the page, as after an import, a restore or a
// clear: the page reads `list_items` whole). The figures, each beside the same figures of the other
// binaries measured in turns in the same run:
//   - when the page shows the change (the edited title, or the captured text, on the home page's
//     recent items; for the removal, the home page's item count one less; for the re-read, when the list's worker posts its last message), counted from
//     the call and from the command's answer;
//   - the page's longest main-thread stall from the change until 2 s after the page shows it (at
//     most a window of 0.6 ms an item) (a 0 ms timer chain in the page: the longest gap between two
//     of its ticks), and the time it is busy (the sum of the gaps over 50 ms);
//   - how many whole reads of the list the page made meanwhile (replies handed to the list's
//     worker), and for the re-read when its `list_items` was answered and when the worker posted
//     its first items; then one more read of the list step by step on the page's thread (the
//     answer, the body's fetch, its unpacking, decoding, parsing), to weigh the reply's form;
//   - the slowest answer of a command sent meanwhile (`random_item`, every 25 ms: it goes through
//     the window thread and the library's lock, as an edit does);
//   - start-up to page ready with the library (every launch), beside the same program's start-up
//     with an empty library: when the page marks itself ready, and when it first answers after
//     that (a busy page answers late).
// The change is made once the page has drawn its first list and is quiet. The libraries are
// library_bench's synthetic ones (written by BM_ListItemsReply into tmp): Chinese notes of about
// 1 KB each.
// The program runs as the end-to-end tests run it, without WebKit's compositing mode: there the
// page's main thread paints the changed part of every frame, which costs most for what is blurred
// in it. TESSARY_BENCH_COMPOSITING=1 runs it in compositing mode, the web view's default, as users
// run it.
//
// Usage: DISPLAY=... TESSARY_BINARIES=old:new LIBRARY_BENCH=build/bench/library_bench \
//        [SIZES=10000,100000] [KINDS=edit,capture,delete,reread] [READY_ONLY=1] \
//        [TESSARY_BENCH_COMPOSITING=1] node bench/change_stall.mjs [rounds]
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "../tests/e2e/webdriver.mjs";

const rounds = Number(process.argv[2] ?? 3);
const sizes = (process.env.SIZES ?? "10000,100000").split(",").map(Number);
const kinds = (process.env.KINDS ?? "edit,capture,reread").split(",");
const binaries = (process.env.TESSARY_BINARIES ?? process.env.TESSARY_BINARY).split(":");
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// How long the page is watched after the change at most: until it shows the change and 2 s more.
const windowMs = (size) => Math.max(10000, size * 0.6);
const libraryFile = (size) => join(tmpdir(), `tessary-bench-library-${size}`, "items.json");

if (!sizes.every((size) => existsSync(libraryFile(size)))) {
  execFileSync(process.env.LIBRARY_BENCH ?? "build/bench/library_bench", [
    "--benchmark_filter=BM_ListItemsReply",
    "--benchmark_min_time=0.01",
  ]);
}

// The id of the library's newest item, the first of the list.
const newestIds = new Map();
function newest(size) {
  if (!newestIds.has(size)) {
    const items = JSON.parse(readFileSync(libraryFile(size), "utf8"));
    const first = items.reduce((a, b) => (b.createdAt > a.createdAt ? b : a));
    newestIds.set(size, first.id);
  }
  return newestIds.get(size);
}

// Launches the program with the library of `size` items (0: none); resolves with the session and
// the time from launch until the page marks itself ready.
async function launch(binary, size) {
  const home = makeHome({
    settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off" },
  });
  if (size) copyFileSync(libraryFile(size), join(home.library, "items.json"));
  const launchFile = `${home.home}/launch`;
  writeFileSync(home.launcher, `#!/bin/sh\necho "$(date +%s%N)" > "${launchFile}"\nexec "${binary}" "$@"\n`);
  // WebKit reads "0" as compositing not disabled.
  const compositing = process.env.TESSARY_BENCH_COMPOSITING === "1";
  const session = await Session.start({ home, env: compositing ? { WEBKIT_DISABLE_COMPOSITING_MODE: "0" } : {} });
  await session.cmd("POST", "/timeouts", { script: 240000 });
  // Each poll also puts a watcher on the page (as bench/startup.mjs does): the time the page marks
  // itself ready, which the poll that sees the mark can follow late while the page is busy.
  const readyAt = await waitFor(
    async () =>
      (
        await session.run(
          `const d = document.documentElement;
           if (d && !window.__readyWatch) {
             window.__readyWatch = true;
             window.__readyAt = d.dataset.ready === "1" ? performance.now() : null;
             new MutationObserver(() => {
               if (d.dataset.ready === "1" && window.__readyAt === null) window.__readyAt = performance.now();
             }).observe(d, { attributes: true, attributeFilter: ["data-ready"] });
           }
           if (document.readyState !== "complete" || d.dataset.ready !== "1") return null;
           const load = performance.getEntriesByType("navigation")[0]?.loadEventEnd ?? 0;
           return [performance.timeOrigin + performance.now(), performance.timeOrigin + Math.max(load, window.__readyAt ?? performance.now())];`,
        )
      ).value,
    { interval: 5, timeout: 120000, what: "the main page" },
  );
  const launchMs = Number(BigInt(readFileSync(launchFile, "utf8").trim()) / 1000n) / 1000;
  return { session, ready: readyAt[0] - launchMs, marked: readyAt[1] - launchMs };
}

const change_script = `
  const m = await import(args[0]);
  // The item edited is the newest, whose title the home page lists among its recent items, as it
  // lists a new capture's text; the page's main thread reads no list of its own.
  const id = args[3];
  const kind = args[4];
  const title = (kind === "edit" ? "changed " : "随手记下的一段文字 ") + Date.now();
  // The page has drawn its first list (the home page's first figure, the item count, shows every
  // item) and is quiet after it: no task longer than 100 ms for 2 s (or 150 s have passed).
  await new Promise((resolve) => {
    const began = performance.now();
    const total = () => (document.querySelector(".stat-value")?.textContent ?? "").replace(/\\D/g, "");
    let quietSince = began;
    let at = began;
    const check = () => {
      const now = performance.now();
      if (now - at > 100 || total() !== String(args[2])) quietSince = now;
      at = now;
      if (now - quietSince >= 2000 || now - began > 150000) resolve();
      else setTimeout(check, 0);
    };
    setTimeout(check, 0);
  });
  // The list's way through the page's worker: when the page hands the worker the re-read's reply
  // (the shell answered list_items), and when the worker posts its first items and its last
  // message (it has fetched, unpacked, parsed and compared the list).
  const marks = { wholeReads: 0 };
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (message && "seq" in message && "reply" in message) marks.wholeReads += 1;
    if (message && "seq" in message && "reply" in message && marks.replied === undefined) {
      marks.replied = performance.now() - start;
      this.addEventListener("message", (event) => {
        const kind = event.data?.kind;
        if (kind === "items" && marks.firstItems === undefined) marks.firstItems = performance.now() - start;
        if (kind === "done" && marks.done === undefined) marks.done = performance.now() - start;
      });
    }
    return post.call(this, message, ...rest);
  };
  const reads = () => performance.getEntriesByType("resource").filter((e) => e.name.includes("/.reply/")).length;
  const before = reads();
  const gaps = [];
  const longAt = [];
  const answers = [];
  const slowAt = [];
  let last = performance.now();
  let running = true;
  const tick = () => {
    const now = performance.now();
    gaps.push(now - last);
    if (now - last > 50) longAt.push([now, now - last]);
    last = now;
    if (running) setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  const probe = setInterval(() => {
    const sent = performance.now();
    m.invoke("random_item").then(() => {
      answers.push(performance.now() - sent);
      if (performance.now() - sent > 50) slowAt.push([Math.round(sent - start), Math.round(performance.now() - sent)]);
    });
  }, 25);
  const start = performance.now();
  if (kind === "edit") await m.invoke("update_item", { id, patch: { title } });
  else if (kind === "capture") await m.invoke("capture_shortcut", { text: title });
  else if (kind === "delete") await m.invoke("delete_item", { id });
  else window.__TESSARY_DELIVER__({ event: "library-changed", payload: { all: true, ids: [], removed: [] } });
  const answered = performance.now() - start;
  // Until the page shows the change and 2 s after, or the window has passed. The page's changes
  // are watched as they are made, so that the time does not wait for the next poll.
  let fetched = null;
  let shown = null;
  const is_shown = () =>
    kind === "reread"
      ? marks.done !== undefined
      : kind === "delete"
      ? (document.querySelector(".stat-value")?.textContent ?? "").replace(/\\D/g, "") === String(args[2] - 1)
      : [...document.querySelectorAll(".recent-row .name")].some((name) => name.textContent === title);
  const observer = new MutationObserver(() => {
    if (shown === null && is_shown()) shown = performance.now() - start;
  });
  observer.observe(document.body, { subtree: true, childList: true, characterData: true });
  const end = () => (shown === null ? args[1] : shown + 2000);
  while (performance.now() - start < end()) {
    if (fetched === null && reads() > before) fetched = performance.now() - start;
    if (shown === null && is_shown()) shown = performance.now() - start;
    await new Promise((r) => setTimeout(r, 20));
  }
  running = false;
  observer.disconnect();
  clearInterval(probe);
  Worker.prototype.postMessage = post;
  await new Promise((r) => setTimeout(r, 200));
  // One more read of the list, step by step on the page's thread (once the watch is over): the
  // shell's answer, the body's fetch, its unpacking when it is compressed, the text's decoding and
  // its parse.
  const steps = {};
  let at = performance.now();
  const step = (name) => {
    const now = performance.now();
    steps[name] = Math.round(now - at);
    at = now;
  };
  const reply = kind === "reread" ? await m.invokeReply("list_items") : "";
  step("answer");
  if (typeof reply !== "string") {
    const response = await fetch(reply.stream, { cache: "no-store" });
    let bytes = await response.arrayBuffer();
    step("fetch");
    steps.bodyBytes = bytes.byteLength;
    if ((response.headers.get("content-type") ?? "").startsWith("application/gzip")) {
      bytes = await new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"))).arrayBuffer();
      step("unpack");
    }
    steps.textBytes = bytes.byteLength;
    const text = new TextDecoder().decode(bytes);
    step("decode");
    JSON.parse(text);
    step("parse");
  }
  return {
    ...marks,
    steps,
    longest: Math.max(...gaps),
    busy: gaps.filter((g) => g > 50).reduce((a, b) => a + b, 0),
    slowestAnswer: Math.max(...answers),
    answers: answers.length,
    fetched,
    shown,
    long: longAt.map(([t, g]) => [Math.round(t - start), Math.round(g)]),
    changeAnswered: Math.round(answered),
    slowAnswers: slowAt,
    startEpoch: Math.round(performance.timeOrigin + start),
  };`;

// READY_ONLY=1 measures the start-ups alone. Each kind of change runs on a fresh program.
async function measure(binary, size, kind) {
  const empty = await launch(binary, 0);
  await empty.session.stop();
  const full = await launch(binary, size);
  const ready = { ready: full.ready, emptyReady: empty.ready, marked: full.marked, emptyMarked: empty.marked };
  try {
    if (process.env.READY_ONLY) return ready;
    const r = await full.session.run(change_script, await full.session.moduleUrl(), windowMs(size), size, newest(size), kind);
    if (!r.ok) throw new Error(r.error);
    return { ...r.value, ...ready };
  } finally {
    await full.session.stop();
  }
}

const what = {
  edit: "one update_item of the newest item's title (the first save)",
  capture: "one capture_shortcut of a text",
  delete: "one delete_item of the newest item",
  reread: "one whole re-read of the list",
};

for (const size of sizes) {
  for (const kind of process.env.READY_ONLY ? ["edit"] : kinds) {
    const results = binaries.map(() => []);
    for (let i = 0; i < rounds; i++)
      for (const [n, binary] of binaries.entries()) {
        results[n].push(await measure(binary, size, kind));
        console.error(`${size} items, ${kind}, round ${i + 1}: ${binary}: ${JSON.stringify(results[n].at(-1))}`);
      }
    const mode = process.env.TESSARY_BENCH_COMPOSITING === "1" ? ", compositing" : "";
    console.log(`${size} items, ${process.env.READY_ONLY ? "start-up" : what[kind]} (medians of ${rounds} fresh programs${mode}):`);
    for (const [n, binary] of binaries.entries()) {
      const rs = results[n];
      const med = (f) => median(rs.map((r) => f(r) ?? NaN));
      const f = (key) => `${med((r) => r[key]).toFixed(0)} ms`;
      const ratio = (a, b) => med((r) => r[a] / r[b]).toFixed(2);
      const stall = `page's longest stall ${f("longest")}, busy ${f("busy")}; slowest command meanwhile ${f("slowestAnswer")}; `;
      let change = "";
      if (process.env.READY_ONLY) change = "";
      else if (kind === "reread")
        change =
          `re-read done after ${f("shown")} (list_items answered ${f("replied")}, first items from the worker ${f("firstItems")}); ` +
          stall +
          "one read on the page's thread: " +
          ["answer", "fetch", "unpack", "decode", "parse"].map((k) => `${k} ${med((r) => r.steps?.[k]).toFixed(0)} ms`).join(", ") +
          ` (${(med((r) => r.steps?.bodyBytes) / 1e6).toFixed(1)} MB body, ${(med((r) => r.steps?.textBytes) / 1e6).toFixed(1)} MB text); `;
      else
        change =
          `shown ${f("shown")} after the call, ${med((r) => r.shown - r.changeAnswered).toFixed(0)} ms after the answer ` +
          `(answered ${f("changeAnswered")}); whole reads of the list meanwhile ${med((r) => r.wholeReads)}; ` +
          stall;
      console.log(
        `  ${binary}: ${change}` +
          `ready (first answer after the mark) ${f("ready")} against ${f("emptyReady")} empty (${ratio("ready", "emptyReady")}×); ` +
          `marked ready ${f("marked")} against ${f("emptyMarked")} empty (${ratio("marked", "emptyMarked")}×)`,
      );
    }
  }
}
