// Start-up of the real program under Xvfb: the time from launch until the main page's first
// contentful paint, and until it has applied its first settings (where the page marks that), and
// the memory of the program's processes once it has loaded.
// Usage: DISPLAY=... TESSARY_BINARY=build/src/tessary node bench/startup.mjs [runs]
// Several binaries (TESSARY_BINARIES="a:b") are measured in turns, so that they share the machine's
// load alike.
import { readFileSync, writeFileSync } from "node:fs";
import { Session, makeHome, waitFor } from "../tests/e2e/webdriver.mjs";
import { processTree } from "./process_tree.mjs";

const runs = Number(process.argv[2] ?? 7);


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
const binaries = (process.env.TESSARY_BINARIES ?? process.env.TESSARY_BINARY).split(":");
const results = binaries.map(() => ({ paints: [], readies: [], memory: [] }));

async function measure(binary, result) {
  const home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  // The launcher notes the launch time and the program's pid before it starts the program.
  const launchFile = `${home.home}/launch`;
  writeFileSync(home.launcher, `#!/bin/sh\necho "$(date +%s%N) $$" > "${launchFile}"\nexec "${binary}" "$@"\n`);
  const session = await Session.start({ home });
  // The page's own clock: its time origin and its first contentful paint, in wall-clock terms.
  const paint = await waitFor(
    async () =>
      (
        await session.run(
          `const p = performance.getEntriesByName("first-contentful-paint")[0];
           return p ? performance.timeOrigin + p.startTime : null;`,
        )
      ).value,
    { interval: 5, what: "the first contentful paint" },
  );
  const readyAt = await waitFor(
    async () => {
      const r = await session.run(
        `return document.readyState === "complete" && (document.documentElement.dataset.ready === "1" || !!document.getElementById("language")) ? performance.timeOrigin + performance.now() : null;`,
      );
      return r.value;
    },
    { interval: 5, what: "the main page" },
  );
  const [launchNs, pid] = readFileSync(launchFile, "utf8").trim().split(" ");
  const launchMs = Number(BigInt(launchNs) / 1000n) / 1000;
  result.paints.push(paint - launchMs);
  result.readies.push(readyAt - launchMs);
  await new Promise((r) => setTimeout(r, 1000));
  result.memory.push(memoryKiB(Number(pid)));
  await session.stop();
}

for (let i = 0; i < runs; i++) {
  for (const [n, binary] of binaries.entries()) await measure(binary, results[n]);
}
const list = (xs) => xs.map((x) => x.toFixed(0)).join(", ");
for (const [n, binary] of binaries.entries()) {
  const { paints, readies, memory } = results[n];
  console.log(binary);
  console.log(`  first contentful paint: median ${median(paints).toFixed(0)} ms over ${runs} runs (${list(paints)})`);
  console.log(`  page ready: median ${median(readies).toFixed(0)} ms (${list(readies)})`);
  console.log(`  memory once loaded: median RSS ${(median(memory.map((m) => m.rss)) / 1024).toFixed(1)} MiB, PSS ${(median(memory.map((m) => m.pss)) / 1024).toFixed(1)} MiB across ${memory[0].processes} processes`);
}
