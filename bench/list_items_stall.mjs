// How long one `list_items` holds up the program's window thread, in the real program under Xvfb,
// beside the time it takes to write the reply text (library_bench's BM_ListItemsReply, run first in
// the same run on the same libraries).
//
// The page starts `list_items`; meanwhile the script asks WebDriver for the window's rectangle again
// and again, which the program answers on its window thread without the page: a request that waits
// waits for that thread. The figures: the longest wait of such a request until the page holds the
// parsed list, its usual wait when idle, and the time until the page holds the list.
//
// Usage: DISPLAY=... TESSARY_BINARIES=a:b LIBRARY_BENCH=build/bench/library_bench \
//        [SIZES=10000,100000] node bench/list_items_stall.mjs [rounds]
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "../tests/e2e/webdriver.mjs";

const rounds = Number(process.argv[2] ?? 3);
const sizes = (process.env.SIZES ?? "10000,100000").split(",").map(Number);
const binaries = (process.env.TESSARY_BINARIES ?? process.env.TESSARY_BINARY).split(":");
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The baseline; it also writes the libraries (library_bench's synthetic_library) into tmp.
const bench = JSON.parse(
  execFileSync(
    process.env.LIBRARY_BENCH ?? "build/bench/library_bench",
    ["--benchmark_filter=BM_ListItemsReply", "--benchmark_format=json"],
    { encoding: "utf8", maxBuffer: 1 << 26 },
  ),
);
const writeMs = Object.fromEntries(
  bench.benchmarks.map((b) => [Number(b.name.split("/")[1]), b.real_time]),
);

const settle_script = `
  const m = await import(args[0]);
  // The page's own first read of the list has ended before the measured one starts.
  await m.invoke("list_items");
  await new Promise((r) => setTimeout(r, 500));
  return true;`;

const start_script = `
  const m = await import(args[0]);
  // Starts a moment later, so that the requests below are already coming.
  const run = (window.__listRun = { start: null, end: null, count: 0 });
  setTimeout(() => {
    run.start = performance.now();
    m.invoke("list_items").then((items) => {
      run.end = performance.now();
      run.count = items.length;
    });
  }, 300);
  return true;`;

// Waits of the window-rectangle request, in ms, 5 ms apart, until `until` (given the count so far);
// `sentAt` holds when each was sent.
async function windowWaits(session, until) {
  const waits = [];
  waits.sentAt = [];
  while (!(await until(waits.length))) {
    const sent = performance.now();
    await session.cmd("GET", "/window/rect");
    waits.push(performance.now() - sent);
    waits.sentAt.push(sent);
    await new Promise((r) => setTimeout(r, 5));
  }
  return waits;
}

async function measure(binary, size) {
  // makeHome's launcher starts the program named by TESSARY_BINARY.
  process.env.TESSARY_BINARY = binary;
  const home = makeHome({
    settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off" },
  });
  copyFileSync(join(tmpdir(), `tessary-bench-library-${size}`, "items.json"), join(home.library, "items.json"));
  // Older builds mark no ready page: the loaded document and its command module serve here.
  const session = await Session.start({ home });
  await session.cmd("POST", "/timeouts", { script: 180000 });
  await waitFor(async () => (await session.run(`return document.readyState === "complete";`)).value, {
    what: "the main page",
  });
  try {
    const module = await session.moduleUrl();
    const settled = await session.run(settle_script, module);
    if (!settled.ok) throw new Error(settled.error);
    const idle = await windowWaits(session, (n) => n >= 40);
    const started = await session.run(start_script, module);
    if (!started.ok) throw new Error(started.error);
    const listFrom = performance.now() + 300;
    let run = null;
    const busy = await windowWaits(session, async (n) => {
      if (n % 20 !== 19) return false;
      run = (await session.run(`return window.__listRun.end === null ? null : window.__listRun;`)).value;
      return run !== null;
    });
    const longest = Math.max(...busy);
    return {
      count: run.count,
      longest,
      // When the longest wait began, after the list was asked for (roughly).
      longestAt: Math.round(busy.sentAt[busy.indexOf(longest)] - listFrom),
      idle: median(idle),
      total: run.end - run.start,
    };
  } finally {
    await session.stop();
  }
}

for (const size of sizes) {
  if (!existsSync(join(tmpdir(), `tessary-bench-library-${size}`, "items.json")))
    throw new Error(`library_bench wrote no library of ${size} items`);
  const results = binaries.map(() => []);
  for (let i = 0; i < rounds; i++)
    for (const [n, binary] of binaries.entries()) {
      results[n].push(await measure(binary, size));
      console.error(`${size} items, round ${i + 1}: ${binary}: ${JSON.stringify(results[n].at(-1))}`);
    }
  console.log(`${size} items: writing the reply text ${writeMs[size].toFixed(0)} ms (BM_ListItemsReply)`);
  for (const [n, binary] of binaries.entries()) {
    const rs = results[n];
    const f = (key) => `${median(rs.map((r) => r[key])).toFixed(0)} ms`;
    const ratio = median(rs.map((r) => r.longest)) / writeMs[size];
    console.log(
      `  ${binary}: window thread's longest wait ${f("longest")} (${ratio.toFixed(2)}× writing; ` +
        `idle ${f("idle")}), list in the page after ${f("total")}; ${rs[0].count} items; ` +
        `medians of ${rounds} (longest waits ${rs.map((r) => r.longest.toFixed(0)).join(", ")})`,
    );
  }
}
