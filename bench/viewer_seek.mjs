// Video in the real program under a display, timed by performance.now() in the page:
// - seek: setting currentTime until "seeked", over 20 random positions of a 200 MB H.264 MP4 whose
//   index sits at the end of the file, played from the loopback server as the viewer plays
//   it (goal: median at most 50 ms); the fixture is made here and deleted after;
// - streaming: the resident memory of the program while the page reads a 1 GB file by byte ranges
//   of the asset protocol (goal: growth below 32 MB).
// Usage: DISPLAY=... TESSARY_BINARY=build/src/tessary node bench/viewer_seek.mjs [seeks]
import { execFileSync } from "node:child_process";
import {
  closeSync,
  mkdirSync,
  openSync,
  readFileSync,
  writeFileSync,
  writeSync,
} from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "../tests/e2e/webdriver.mjs";
import { processTree } from "./process_tree.mjs";

const seeks = Number(process.argv[2] ?? 20);
const fixtures = join(process.env.TMPDIR ?? "/tmp", "tessary-bench-video");

// About 200 MB: 100 s of 720p at a constant 16 Mbit/s (x264 pads to the rate), keyframes every 2 s.
function videoFixture() {
  const file = join(fixtures, "seek-200mb.mp4");
  mkdirSync(fixtures, { recursive: true });
  const partial = `${file}.${process.pid}.mp4`;
  const options =
    "-hide_banner -loglevel error -y -f lavfi -i testsrc2=duration=100:size=1280x720:rate=25 -an -c:v libx264 " +
    "-preset ultrafast -pix_fmt yuv420p -g 50 -b:v 16M -minrate 16M -maxrate 16M -bufsize 8M -x264-params nal-hrd=cbr";
  execFileSync("ffmpeg", [...options.split(" "), partial]);
  execFileSync("mv", [partial, file]);
  return file;
}

// 1 GiB of bytes that do not repeat within a range, written in 16 MiB blocks.
function bigFile(folder) {
  const file = join(folder, "big.bin");
  const block = Buffer.alloc(16 << 20);
  for (let i = 0; i < block.length; i += 4) block.writeUInt32LE((i * 2654435761) >>> 0, i);
  const fd = openSync(file, "w");
  for (let i = 0; i < 64; i++) {
    block.writeUInt32LE(i, 0);
    writeSync(fd, block);
  }
  closeSync(fd);
  return file;
}

function rssKiB(pid) {
  try {
    return Number(/^VmRSS:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

const treeRssKiB = (pid) => processTree(pid).reduce((sum, p) => sum + rssKiB(p), 0);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mib = (kib) => (kib / 1024).toFixed(1);

async function value(session, body, ...args) {
  const r = await session.run(body, ...args);
  if (!r.ok) throw new Error(r.error);
  return r.value;
}

const video = videoFixture();
const home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
const media = join(home.library, "media", "bench");
mkdirSync(media, { recursive: true });
execFileSync("cp", [video, join(media, "seek.mp4")]);
const big = bigFile(media);
const pidFile = join(home.home, "pid");
writeFileSync(home.launcher, `#!/bin/sh\necho $$ > "${pidFile}"\nexec "${process.env.TESSARY_BINARY}" "$@"\n`);
const session = await Session.start({ home });
// A loaded machine may take a while to show the page.
await waitFor(async () => (await session.run(`return document.documentElement.dataset.ready === "1";`)).value, {
  timeout: 180000,
  what: "the main page",
});
const pid = Number(readFileSync(pidFile, "utf8").trim());
await session.cmd("POST", "/timeouts", { script: 600000 });

try {
  // Positions from a fixed seed, so that runs compare.
  let seed = 12345;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const positions = Array.from({ length: seeks }, () => Math.round(random() * 9800) / 100);
  try {
    const seek = await value(
      session,
      `const video = document.createElement("video");
       video.muted = true;
       video.preload = "auto";
       const base = window.__TESSARY__?.loopbackBase;
       if (!base) throw new Error("the program has no loopback server");
       video.src = base + "/" + encodeURIComponent(args[0]);
       document.body.append(video);
       const once = (name) => new Promise((ok, fail) => {
         video.addEventListener(name, ok, { once: true });
         video.addEventListener("error", () => fail(new Error("video error " + video.error?.code)), { once: true });
       });
       if (video.readyState < 1) await once("loadedmetadata");
       const times = [];
       for (const position of args[1]) {
         const seeked = once("seeked");
         const start = performance.now();
         video.currentTime = position;
         await seeked;
         times.push(performance.now() - start);
       }
       const duration = video.duration;
       video.removeAttribute("src");
       video.load();
       video.remove();
       return { duration, times };`,
      join(media, "seek.mp4"),
      positions,
    );
    const size = readFileSync(join(media, "seek.mp4")).length;
    const sorted = [...seek.times].sort((a, b) => a - b);
    const p95 = sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * 0.95) - 1)];
    console.log(`seek: ${(size / 1e6).toFixed(0)} MB H.264, ${seek.duration.toFixed(1)} s, ${seeks} positions`);
    console.log(
      `  median ${median(seek.times).toFixed(1)} ms, p95 ${p95.toFixed(1)} ms, ` +
        `max ${sorted.at(-1).toFixed(1)} ms (goal: median <= 50 ms)`,
    );
    console.log(`  each: ${seek.times.map((t) => t.toFixed(0)).join(", ")}`);
  } catch (error) {
    console.log(`seek: failed: ${error.message}`);
  }

  await new Promise((resolve) => setTimeout(resolve, 1000));
  const before = { program: rssKiB(pid), tree: treeRssKiB(pid) };
  let peak = { ...before };
  const sampler = setInterval(() => {
    peak = { program: Math.max(peak.program, rssKiB(pid)), tree: Math.max(peak.tree, treeRssKiB(pid)) };
  }, 50);
  // In parts of 128 MiB, each one WebDriver call, so that a slow machine stays within its timeout.
  const read = { total: 0, wrong: 0, ms: 0 };
  const part = 128 << 20;
  for (let from = 0; from < 1 << 30; from += part) {
    const done = await value(
      session,
      `const url = "tessary-asset://localhost/" + encodeURIComponent(args[0]);
       const chunk = 8 << 20;
       const start = performance.now();
       let total = 0;
       let wrong = 0;
       for (let at = args[1]; at < args[2]; at += chunk) {
         const end = Math.min(at + chunk, args[2]) - 1;
         const response = await fetch(url, { headers: { Range: "bytes=" + at + "-" + end } });
         const body = await response.arrayBuffer();
         if (response.status !== 206 || body.byteLength !== end - at + 1) wrong++;
         total += body.byteLength;
       }
       return { total, wrong, ms: performance.now() - start };`,
      big,
      from,
      Math.min(from + part, 1 << 30),
    );
    read.total += done.total;
    read.wrong += done.wrong;
    read.ms += done.ms;
  }
  clearInterval(sampler);
  const after = { program: rssKiB(pid), tree: treeRssKiB(pid) };
  console.log(
    `streaming: ${(read.total / 2 ** 30).toFixed(2)} GiB in 8 MiB ranges, ${read.wrong} wrong answers, ` +
      `${(read.total / 2 ** 20 / (read.ms / 1000)).toFixed(0)} MiB/s`,
  );
  console.log(
    `  program RSS ${mib(before.program)} -> peak ${mib(peak.program)} MiB (growth ${mib(peak.program - before.program)} MiB; goal < 32 MB), after ${mib(after.program)} MiB`,
  );
  console.log(
    `  all processes RSS ${mib(before.tree)} -> peak ${mib(peak.tree)} MiB (growth ${mib(peak.tree - before.tree)} MiB)`,
  );
} finally {
  await session.stop();
  execFileSync("rm", ["-rf", home.home, fixtures]);
}
