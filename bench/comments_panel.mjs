// The comments panel of the real program with one page of many comments: from the click that opens
// the comments to the first rows painted, the longest gap between two animation frames of the
// window meanwhile (goal: under 200 ms) and the web view's resident memory, for a page of a few
// comments (the baseline) and pages of many thousands, all in one run; then the same for each
// "more" step. The comments come from the loopback site fixture's social-data API.
// Usage, from the repository root after a full build:
//   TESSARY_BINARY=$PWD/build/src/tessary bash tests/e2e/run-in-netns.sh \
//     node bench/comments_panel.mjs [counts, default 20000,80000]
import { randomUUID } from "node:crypto";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { storedItem } from "../tests/e2e/library-fixture.mjs";
import { Session, makeHome, waitFor } from "../tests/e2e/webdriver.mjs";
import { xhsHugeComments, xhsNote } from "../tests/e2e/site-fixture.mjs";

const counts = (process.argv[2] ?? "20000,80000").split(",").map(Number);
const notes = [{ label: "baseline: 3 comments over two pages", link: xhsNote.link, id: randomUUID() }].concat(
  counts.map((n) => ({ label: `${n} comments in one page`, link: `${xhsHugeComments.link}?n=${n}`, id: randomUUID() })),
);

const home = makeHome({
  settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off", commentsEnabled: true, language: "zh-Hans" },
});
writeFileSync(
  join(home.library, "items.json"),
  JSON.stringify(notes.map((n, i) => storedItem(n.id, { url: n.link, title: `笔记 ${i}`, sourceName: "小红书" }))),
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

// Resident memory of the program and its children (the web processes), in MiB.
function treeRss(pid) {
  const out = execFileSync("ps", ["-e", "-o", "pid=,ppid=,rss="], { encoding: "utf8" });
  const rows = out.trim().split("\n").map((l) => l.trim().split(/\s+/).map(Number));
  const inTree = new Set([pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [p, pp] of rows) if (inTree.has(pp) && !inTree.has(p)) (inTree.add(p), (grew = true));
  }
  return rows.filter(([p]) => inTree.has(p)).reduce((sum, [, , rss]) => sum + rss, 0) / 1024;
}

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
const saved = await session.invoke("set_secret", { name: "tikhub-key", value: "tk-bench" });
if (!saved.ok) throw new Error(saved.error);
// The driver starts the program; its tree holds the program and its web processes.
const programPid = session.driver?.pid ?? null;

try {
  execFileSync("uptime", { stdio: "inherit" });
  await click('.nav-item[data-page="library"]');
  for (const note of notes) {
    const card = `.card[data-id="${note.id}"]`;
    await waitFor(() => value(`return !!document.querySelector(args[0]);`, card), { what: "the card" });
    await value(`document.querySelector(args[0]).scrollIntoView({ block: "center" });`, card);
    await click(card);
    await waitFor(() => value(`return !!document.querySelector(".viewer");`), { what: "the viewer" });
    await value(frameWatch);
    const started = Date.now();
    await click(".comments-toggle");
    await waitFor(async () => (await rows()) > 0, { what: "the first rows", timeout: 600000, interval: 50 });
    const shown = Date.now() - started;
    await new Promise((r) => setTimeout(r, 500));
    const first = await value(`return window.__gaps.longest;`);
    let steps = 0;
    await value(frameWatch);
    for (; steps < 5 && (await value(`return !!document.querySelector(".comments > button.comments-more");`)); steps++) {
      const before = await rows();
      const label = await value(`return document.querySelector(".comments > button.comments-more").textContent;`);
      if (label !== "显示更多评论") break;
      await click(".comments > button.comments-more");
      await waitFor(async () => (await rows()) > before, { what: "more rows" });
    }
    await new Promise((r) => setTimeout(r, 300));
    const more = await value(`window.__gaps.on = false; return window.__gaps.longest;`);
    const rss = programPid ? `${treeRss(programPid).toFixed(0)} MiB resident in the program tree` : "";
    console.log(
      `${note.label}: first rows after ${shown} ms, ${await rows()} rows shown, longest frame gap ` +
        `${first.toFixed(0)} ms while opening, ${more.toFixed(0)} ms over ${steps} more steps ${rss}`,
    );
    await click(".viewer-close");
    await waitFor(async () => !(await value(`return !!document.querySelector(".viewer");`)), { what: "closed" });
  }
} finally {
  await session.stop();
}
