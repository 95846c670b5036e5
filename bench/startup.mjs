// Start-up of the real program under Xvfb: the time from launch until the main page has loaded and
// shown the answer of its first command, and the memory of the program's processes once it has.
// Usage: DISPLAY=... TESSARY_BINARY=build/src/tessary node bench/startup.mjs [runs]
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { Session, makeHome, waitFor } from "../tests/e2e/webdriver.mjs";

const runs = Number(process.argv[2] ?? 7);

function children(pid) {
  const out = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === pid) out.push(Number(entry));
    } catch {}
  }
  return out;
}

function tree(pid) {
  const all = [pid];
  for (const child of children(pid)) all.push(...tree(child));
  return all;
}

function memoryKiB(pid) {
  let rss = 0;
  let pss = 0;
  for (const p of tree(pid)) {
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {}
  }
  return { rss, pss, processes: tree(pid).length };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const startups = [];
const memory = [];
for (let i = 0; i < runs; i++) {
  const home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  // The launcher notes the launch time and the program's pid before it starts the program.
  const launchFile = `${home.home}/launch`;
  writeFileSync(
    home.launcher,
    `#!/bin/sh\necho "$(date +%s%N) $$" > "${launchFile}"\nexec "${process.env.TESSARY_BINARY}" "$@"\n`,
  );
  const session = await Session.start({ home });
  await waitFor(
    async () => (await session.run(`return document.documentElement.dataset.ready === "1";`)).value,
    { interval: 5, what: "the main page" },
  );
  const ready = process.hrtime.bigint();
  const [launchNs, pid] = readFileSync(launchFile, "utf8").trim().split(" ");
  // hrtime and the wall clock differ in origin: convert the launch time through the present.
  const nowWall = BigInt(Date.now()) * 1000000n;
  const nowMono = process.hrtime.bigint();
  const launchMono = nowMono - (nowWall - BigInt(launchNs));
  startups.push(Number(ready - launchMono) / 1e6);
  await new Promise((r) => setTimeout(r, 1000));
  memory.push(memoryKiB(Number(pid)));
  await session.stop();
}
console.log(`start-up to first page ready: median ${median(startups).toFixed(0)} ms over ${runs} runs (${startups.map((x) => x.toFixed(0)).join(", ")})`);
console.log(`memory once loaded: median RSS ${(median(memory.map((m) => m.rss)) / 1024).toFixed(1)} MiB, PSS ${(median(memory.map((m) => m.pss)) / 1024).toFixed(1)} MiB across ${memory[0].processes} processes`);
