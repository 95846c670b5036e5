// The comments panel of the real program with one page of many comments: from the click that opens
// the comments to the first rows painted, the longest gap between two animation frames of the
// window meanwhile (goal: under 200 ms), then the same over five "more" steps (each step's time
// from the click to its 50th row), and how far each process's peak resident memory rose (the program,
// its web process, its network process: VmHWM after the panel opened, less before the click). A
// page of a few comments is the baseline; each case runs in a program of its own, all in one run.
// The comments come from the loopback site fixture's social-data API.
// With TESSARY_BASELINE_BINARY set, each case runs first in that program, then in TESSARY_BINARY's.
// Usage, from the repository root after a full build:
//   TESSARY_BINARY=$PWD/build/src/tessary [TESSARY_BASELINE_BINARY=...] \
//     bash tests/e2e/run-in-netns.sh node bench/comments_panel.mjs [counts, default 1000,200000bare,136000]
// A count followed by "bare" asks for that many bare `{}` comments (a hostile page). The default
// cases are a page of as many comments as a page may hold, and two hostile pages the program
// refuses: 200,000 bare comments (about 600 KB) and 136,000 comments (about 40 MiB); add 80000 to
// compare with a long page a build without the caps shows.
// The web process's rise is what the rows shown cost, whatever the page's length: in one run +9 MiB
// by the first 50 rows and +28 MiB after the five steps' 300 rows, of which the script engine's
// optimising compilers take several MiB; between runs of one program it varies by about 5 MiB, so
// compare new and baseline over several runs.
import { randomUUID } from "node:crypto";
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";
import { storedItem } from "../tests/e2e/library-fixture.mjs";
import { Session, makeHome, waitFor } from "../tests/e2e/webdriver.mjs";
import { xhsHugeComments, xhsNote } from "../tests/e2e/site-fixture.mjs";

const counts = (process.argv[2] ?? "1000,200000bare,136000").split(",");
const cases = [{ label: "baseline: 3 comments over two pages", link: xhsNote.link }].concat(
  counts.map((count) => {
    const n = parseInt(count, 10);
    const bare = count.endsWith("bare");
    return {
      label: `${n} ${bare ? "bare " : ""}comments in one page`,
      link: `${xhsHugeComments.link}?n=${n}${bare ? "&bare" : ""}`,
    };
  }),
);

// In the page: the longest gap between animation frames from now until stop().
const frameWatch = `
  window.__gaps = { longest: 0, last: performance.now(), on: true };
  const tick = (now) => {
    const g = window.__gaps;
    g.longest = Math.max(g.longest, now - g.last);
    g.last = now;
    if (g.on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return true;`;

// The processes under `pid` (the driver starts the program, which starts its web processes), each
// with its name and its resident and peak resident memory in MiB.
function processTree(pid) {
  const out = execFileSync("ps", ["-e", "-o", "pid=,ppid="], { encoding: "utf8" });
  const rows = out.trim().split("\n").map((l) => l.trim().split(/\s+/).map(Number));
  const inTree = new Set([pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [p, pp] of rows) if (inTree.has(pp) && !inTree.has(p)) (inTree.add(p), (grew = true));
  }
  const found = new Map();
  for (const p of inTree) {
    try {
      const status = readFileSync(`/proc/${p}/status`, "utf8");
      const field = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+)`, "m"))?.[1] ?? 0) / 1024;
      const name = status.match(/^Name:\s+(.*)$/m)[1];
      found.set(p, { name, rss: field("VmRSS"), peak: field("VmHWM") });
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

// The kernel keeps a process's name to 15 characters.
const programName = (binary) => basename(binary ?? "tessary").slice(0, 15);

const shortName = (name) =>
  name === programName(process.env.TESSARY_BINARY) ? "program" : name.startsWith("WebKitWebProces") ? "web" : name.startsWith("WebKitNetworkPr") ? "network" : null;

async function runCase({ label, link }) {
  const id = randomUUID();
  const home = makeHome({
    settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off", commentsEnabled: true, language: "zh-Hans" },
  });
  writeFileSync(join(home.library, "items.json"), JSON.stringify([storedItem(id, { url: link, title: "笔记", sourceName: "小红书" })]));
  const session = await Session.open({ home });
  const value = async (body, ...args) => {
    const r = await session.run(body, ...args);
    if (!r.ok) throw new Error(r.error);
    return r.value;
  };
  const click = async (css) => {
    const found = await session.cmd("POST", "/element", { using: "css selector", value: css });
    await session.cmd("POST", `/element/${Object.values(found)[0]}/click`, {});
  };
  const rows = () => value(`return document.querySelectorAll(".comments > .comment").length;`);
  try {
    const saved = await session.invoke("set_secret", { name: "tikhub-key", value: "tk-bench" });
    if (!saved.ok) throw new Error(saved.error);
    await click('.nav-item[data-page="library"]');
    const card = `.card[data-id="${id}"]`;
    await waitFor(() => value(`return !!document.querySelector(args[0]);`, card), { what: "the card" });
    await click(card);
    await waitFor(() => value(`return !!document.querySelector(".viewer");`), { what: "the viewer" });
    await new Promise((r) => setTimeout(r, 500));
    const before = processTree(session.driver.pid);
    await value(frameWatch);
    const started = Date.now();
    await click(".comments-toggle");
    const refused = () => value(`return document.querySelector(".comments .notice.danger")?.textContent ?? "";`);
    await waitFor(async () => (await rows()) > 0 || (await refused()), { what: "the first rows", timeout: 600000, interval: 50 });
    const shown = Date.now() - started;
    await new Promise((r) => setTimeout(r, 500));
    const first = await value(`return window.__gaps.longest;`);
    const after = processTree(session.driver.pid);
    const stepTimes = [];
    await value(frameWatch);
    for (let steps = 0; steps < 5 && (await value(`return !!document.querySelector(".comments > button.comments-more");`)); steps++) {
      const had = await rows();
      const label = await value(`return document.querySelector(".comments > button.comments-more").textContent;`);
      if (label !== "显示更多评论") break;
      const clicked = Date.now();
      await click(".comments > button.comments-more");
      // A step's rows come a few per frame; the step ends with its last.
      await waitFor(async () => (await rows()) >= had + 50, { what: "more rows", interval: 10 });
      stepTimes.push(Date.now() - clicked);
    }
    await new Promise((r) => setTimeout(r, 300));
    const more = await value(`window.__gaps.on = false; return window.__gaps.longest;`);
    const stepped = processTree(session.driver.pid);
    const rises = [];
    const resident = [];
    for (const [pid, { name, rss, peak }] of after) {
      const short = shortName(name);
      if (!short) continue;
      const base = before.get(pid)?.peak ?? 0;
      const later = stepped.get(pid)?.peak ?? peak;
      rises.push(`${short} +${(peak - base).toFixed(0)} (+${(later - base).toFixed(0)} after the steps)`);
      resident.push(`${short} ${rss.toFixed(0)}`);
    }
    console.log(
      `${label}: first rows after ${shown} ms, longest frame gap ${first.toFixed(0)} ms while opening; ` +
        `${stepTimes.length} more steps of ${stepTimes.join("/") || "-"} ms, longest frame gap ${more.toFixed(0)} ms, ` +
        `${await rows()} rows shown${(await refused()) ? ` (refused: ${await refused()})` : ""}; peak rise (MiB) ${rises.join(", ")}; resident (MiB) ${resident.join(", ")}`,
    );
  } finally {
    await session.stop();
  }
}

const binaries = [
  ...(process.env.TESSARY_BASELINE_BINARY ? [["baseline", process.env.TESSARY_BASELINE_BINARY]] : []),
  ["this build", process.env.TESSARY_BINARY],
];
execFileSync("uptime", { stdio: "inherit" });
for (const c of cases) {
  for (const [which, binary] of binaries) {
    process.env.TESSARY_BINARY = binary;
    await runCase({ ...c, label: `${c.label} [${which}]` });
  }
}
execFileSync("uptime", { stdio: "inherit" });
