// Start-up of the real program under Xvfb beside a bare WebKitGTK window (bench/bare_window: one
// window, one web view, one tiny page from a custom scheme), measured in turns in the same run so
// that both share the machine's load alike: the time from launch until the main page's first
// contentful paint, and until it is ready (the program's page marks that with data-ready once it has
// applied its first settings; for the bare page, ready is its load), and the memory of each one's
// processes once loaded. Prints medians and the program's
// ratios to the bare window against the goals (first paint ≤ 1.3×, ready ≤ 1.6×).
// Usage: DISPLAY=... TESSARY_BINARY=build/src/tessary node bench/startup.mjs [rounds]
// TESSARY_BINARIES="a:b" measures several programs (an older build, say) in the same turns;
// BARE_WINDOW names the baseline (default build/bench/bare_window/bare_window).
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { Session, makeHome, waitFor } from "../tests/e2e/webdriver.mjs";
import { processTree } from "./process_tree.mjs";

const rounds = Number(process.argv[2] ?? 7);
const goals = { paint: 1.3, ready: 1.6 };

function memoryKiB(pid) {
  let rss = 0;
  let pss = 0;
  for (const p of processTree(pid)) {
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {}
  }
  return { rss, pss, processes: processTree(pid).length };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const programs = (process.env.TESSARY_BINARIES ?? process.env.TESSARY_BINARY).split(":");
const bare = process.env.BARE_WINDOW ?? "build/bench/bare_window/bare_window";
if (!existsSync(bare)) throw new Error(`no bare window at ${bare} (build the bare_window target)`);
const subjects = [...programs, bare].map((binary) => ({ binary, paints: [], readies: [], memory: [], phases: [] }));
const baseline = subjects.at(-1);

// Run in the page on every poll while waiting for the first paint: watches the html element for the
// ready mark, so that its time is the page's own and not the time a later poll sees it. A mark there
// before the watcher started gets the watcher's start as its time (an upper bound; counted).
const watchReady = `
  const d = document.documentElement;
  if (d && !window.__startupWatch) {
    window.__startupWatch = true;
    window.__readyEarly = d.dataset.ready === "1";
    window.__readyAt = window.__readyEarly ? performance.now() : null;
    if (!window.__readyEarly) {
      new MutationObserver(() => {
        if (d.dataset.ready === "1" && window.__readyAt === null) window.__readyAt = performance.now();
      }).observe(d, { attributes: true, attributeFilter: ["data-ready"] });
    }
  }`;

// Ready: for a program, loaded and marked, at the later of the load's end and the mark (the time of
// the poll that saw it where the watcher missed it); for the bare window, the end of its load.
const readyCheck = (isBaseline) => `
  const d = document.documentElement;
  if (document.readyState !== "complete") return null;
  const load = performance.getEntriesByType("navigation")[0]?.loadEventEnd || performance.now();
  if (${isBaseline}) return { at: performance.timeOrigin + load, early: false };
  if (d.dataset.ready !== "1" && !document.getElementById("language")) return null;
  const marked = window.__startupWatch && window.__readyAt !== null ? window.__readyAt : performance.now();
  return { at: performance.timeOrigin + Math.max(load, marked), early: !!window.__readyEarly };`;

async function measure(subject) {
  const isBaseline = subject === baseline;
  const home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  // The launcher notes the launch time and the program's pid before it starts the program.
  const launchFile = `${home.home}/launch`;
  writeFileSync(home.launcher, `#!/bin/sh\necho "$(date +%s%N) $$" > "${launchFile}"\nexec "${subject.binary}" "$@"\n`);
  const session = await Session.start({ home });
  try {
    // The page's own clock: its time origin and its first contentful paint, in wall-clock terms.
    const paint = await waitFor(
      async () =>
        (
          await session.run(
            `${watchReady}
             const p = performance.getEntriesByName("first-contentful-paint")[0];
             return p ? performance.timeOrigin + p.startTime : null;`,
          )
        ).value,
      { interval: 5, what: "the first contentful paint" },
    );
    const ready = await waitFor(async () => (await session.run(readyCheck(isBaseline))).value, {
      interval: 5,
      what: "the main page",
    });
    const [launchNs, pid] = readFileSync(launchFile, "utf8").trim().split(" ");
    const launchMs = Number(BigInt(launchNs) / 1000n) / 1000;
    subject.paints.push(paint - launchMs);
    subject.readies.push(ready.at - launchMs);
    // Where the time went: until the page's navigation began (process, web view, web process), from
    // there until its scripts had run (DOMContentLoaded), and from there until ready.
    const [origin, scripts] = (
      await session.run(`return [performance.timeOrigin,
        performance.getEntriesByType("navigation")[0]?.domContentLoadedEventEnd ?? 0];`)
    ).value;
    subject.phases.push([origin - launchMs, scripts, ready.at - origin - scripts]);
    if (ready.early) subject.early = (subject.early ?? 0) + 1;
    await new Promise((r) => setTimeout(r, 1000));
    subject.memory.push(memoryKiB(Number(pid)));
  } finally {
    await session.stop();
  }
}

const loadText = () => loadavg().map((x) => x.toFixed(1)).join(" ");
const loadBefore = loadText();
for (let i = 0; i < rounds; i++) {
  for (const subject of subjects) await measure(subject);
}
console.log(`load average (1, 5, 15 min): ${loadBefore} before, ${loadText()} after`);

const list = (xs) => xs.map((x) => x.toFixed(0)).join(", ");
const mib = (kib) => (kib / 1024).toFixed(1);
for (const { binary, paints, readies, memory, early, phases } of subjects) {
  console.log(binary === bare ? `${binary} (bare window, the baseline)` : binary);
  console.log(`  first contentful paint: median ${median(paints).toFixed(0)} ms over ${rounds} rounds (${list(paints)})`);
  console.log(`  ready: median ${median(readies).toFixed(0)} ms (${list(readies)})${early ? `; ${early} marked before the watcher started` : ""}`);
  const phase = (i) => median(phases.map((p) => p[i])).toFixed(0);
  console.log(`  phases (medians): launch to the page's start ${phase(0)} ms, to its scripts run ${phase(1)} ms, to ready ${phase(2)} ms`);
  console.log(`  memory once loaded: median RSS ${mib(median(memory.map((m) => m.rss)))} MiB, PSS ${mib(median(memory.map((m) => m.pss)))} MiB across ${memory[0].processes} processes`);
}
const ratio = (a, b) => median(a) / median(b);
for (const { binary, paints, readies } of subjects.slice(0, -1)) {
  const p = ratio(paints, baseline.paints);
  const r = ratio(readies, baseline.readies);
  // A third decimal where two would show the goal itself.
  const verdict = (x, goal) => `${x.toFixed(x.toFixed(2) === goal.toFixed(2) ? 3 : 2)}× (goal ≤ ${goal}×: ${x <= goal ? "met" : "missed"})`;
  console.log(`${binary} against the bare window: first paint ${verdict(p, goals.paint)}, ready ${verdict(r, goals.ready)}`);
  // Each round's pair ran back to back under the same load: the median of their ratios is steadier
  // on a busy machine than the ratio of the medians.
  const ratios = (a, b) => a.map((x, i) => x / b[i]);
  const paired = (a, b) => median(ratios(a, b)).toFixed(2);
  console.log(`  median of the rounds' own ratios: first paint ${paired(paints, baseline.paints)}×, ready ${paired(readies, baseline.readies)}×`);
  const spread = (xs) => [...xs].sort((x, y) => x - y).map((x) => x.toFixed(2)).join(" ");
  console.log(`  the rounds' own ratios, sorted: first paint ${spread(ratios(paints, baseline.paints))}`);
  console.log(`    ready ${spread(ratios(readies, baseline.readies))}`);
}
