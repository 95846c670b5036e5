// The desktop pet in the real program under Xvfb: the time from launch until its window is mapped,
// and the processor time the idle animation takes over a minute (the program and its web
// processes together, as a share of one core).
// Usage: DISPLAY=... TESSARY_BINARY=build/src/tessary node bench/pet_window.mjs [runs] [seconds]
import { execFileSync, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import { makeHome, programEnv } from "../tests/e2e/webdriver.mjs";
import { processTree } from "./process_tree.mjs";

const runs = Number(process.argv[2] ?? 5);
const seconds = Number(process.argv[3] ?? 60);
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

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const startups = [];
let idleShare = null;
for (let run = 0; run < runs; run++) {
  const home = makeHome({ settings: { petEnabled: true, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off" } });
  const start = performance.now();
  const program = spawn(process.env.TESSARY_BINARY, [], { env: programEnv(home), stdio: "ignore" });
  while (!petMapped()) await sleep(5);
  startups.push(performance.now() - start);
  if (run === runs - 1) {
    // Settle, then a minute of the idle animation.
    await sleep(5000);
    const before = treeTicks(program.pid);
    await sleep(seconds * 1000);
    idleShare = (treeTicks(program.pid) - before) / ticks / seconds;
  }
  program.kill("SIGTERM");
  await new Promise((resolve) => program.once("exit", resolve));
}
console.log(`start-up to the pet window mapped: median ${median(startups).toFixed(0)} ms (${startups.map((t) => t.toFixed(0)).join(", ")})`);
console.log(`idle animation over ${seconds} s: ${(idleShare * 100).toFixed(2)} % of one core`);
