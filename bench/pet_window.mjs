// The desktop pet in the real program under Xvfb: the time from launch until its window is mapped,
// and the processor time the idle animation takes over a minute (the program and its web
// processes together, as a share of one core).
// Usage: DISPLAY=... TESSARY_BINARY=build/src/tessary node bench/pet_window.mjs [runs] [seconds] [rounds]
// With TESSARY_BASELINE_BINARY set, the idle animation of that program is measured beside the
// first one, alternating, `rounds` times each (the lowest figure is the one least disturbed by
// other work on the machine). The end-to-end tests run WebKit without its compositing mode;
// TESSARY_BENCH_COMPOSITING=1 measures with it as well (the web view's default).
import { execFileSync, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import { makeHome, programEnv } from "../tests/e2e/webdriver.mjs";
import { processTree } from "./process_tree.mjs";

const runs = Number(process.argv[2] ?? 5);
const seconds = Number(process.argv[3] ?? 60);
const rounds = Number(process.argv[4] ?? 1);
const ticks = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

// The processor ticks of the program and all its descendants.
function treeTicks(root) {
  let total = 0;
  for (const pid of processTree(root)) {
    try {
      const text = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
      total += Number(fields[11]) + Number(fields[12]);
    } catch {} // gone meanwhile
  }
  return total;
}

function petMapped() {
  try {
    const id = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Tessary Pet$"], {
      encoding: "utf8",
    }).trim();
    return id !== "";
  } catch {
    return false;
  }
}

function environment(home, compositing) {
  const env = programEnv(home);
  if (compositing) delete env.WEBKIT_DISABLE_COMPOSITING_MODE;
  return env;
}

// Starts one program with the pet on; gives the program and the time until its window is mapped.
async function launch(binary, compositing = false) {
  const home = makeHome({
    settings: { petEnabled: true, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off" },
  });
  const start = performance.now();
  const program = spawn(binary, [], { env: environment(home, compositing), stdio: "ignore" });
  while (!petMapped()) await sleep(5);
  return { program, startup: performance.now() - start };
}

async function stop(program) {
  program.kill("SIGTERM");
  await new Promise((resolve) => program.once("exit", resolve));
}

// The share of one core the program takes over `seconds`, after it has settled.
async function idleShare(binary, compositing) {
  const { program } = await launch(binary, compositing);
  await sleep(10000);
  const before = treeTicks(program.pid);
  await sleep(seconds * 1000);
  const share = (treeTicks(program.pid) - before) / ticks / seconds;
  await stop(program);
  return share;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const percent = (share) => `${(share * 100).toFixed(2)} %`;

const startups = [];
for (let run = 0; run < runs; run++) {
  const { program, startup } = await launch(process.env.TESSARY_BINARY);
  startups.push(startup);
  await stop(program);
}
console.log(
  `start-up to the pet window mapped: median ${median(startups).toFixed(0)} ms (${startups.map((t) => t.toFixed(0)).join(", ")})`,
);

const binaries = [["program", process.env.TESSARY_BINARY]];
if (process.env.TESSARY_BASELINE_BINARY) binaries.unshift(["baseline", process.env.TESSARY_BASELINE_BINARY]);
const modes = process.env.TESSARY_BENCH_COMPOSITING === "1" ? [false, true] : [false];
const programs = binaries.flatMap(([name, binary]) =>
  modes.map((compositing) => [`${name}${compositing ? ", compositing" : ""}`, binary, compositing]),
);
const shares = new Map(programs.map(([name]) => [name, []]));
for (let round = 0; round < rounds; round++) {
  for (const [name, binary, compositing] of programs) {
    shares.get(name).push(await idleShare(binary, compositing));
  }
}
for (const [name, list] of shares) {
  console.log(
    `idle animation over ${seconds} s, ${name}: lowest ${percent(Math.min(...list))} of one core (${list.map(percent).join(", ")})`,
  );
}
