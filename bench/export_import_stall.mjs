// How long `export_markdown` and `import_markdown` hold up the program's window thread, in the real
// program under Xvfb, for one or more builds side by side (the landed one as the baseline).
//
// The library: ITEMS ready items (10,000 unless set), each with two 50 KiB pictures of random
// bytes, written once into tmp and shared by every run through a link to its media folder. The page
// starts the export of the whole library; meanwhile the script asks WebDriver for the window's
// rectangle again and again, which the program answers on its window thread: a request that waits
// waits for that thread. Then a fresh, empty library imports the archive the same way. Figures: the
// longest such wait while the command runs, the usual wait when idle, the longest wait of
// `get_settings` (a command that reads the library) asked by the page every 10 ms meanwhile, and
// the command's time. NOTES=n imports n short notes of one archive each in a folder of its own in
// place of the export's archive.
//
// INTO=full imports into a library that already holds the ITEMS items.
//
// Usage: DISPLAY=... TESSARY_BINARIES=old:new [ITEMS=10000] [NOTES=20000] [INTO=full]
//   node bench/export_import_stall.mjs [rounds]
import { execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { copyFileSync, existsSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "../tests/e2e/webdriver.mjs";

const rounds = Number(process.argv[2] ?? 2);
const count = Number(process.env.ITEMS ?? 10000);
const binaries = (process.env.TESSARY_BINARIES ?? process.env.TESSARY_BINARY).split(":");
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The shared library: items.json and media/, made on first use.
function library() {
  const folder = join(tmpdir(), `tessary-bench-export-library-${count}`);
  if (existsSync(join(folder, "items.json"))) return folder;
  const items = [];
  for (let n = 0; n < count; n++) {
    const id = `${n.toString(16).padStart(8, "0")}-0000-4000-8000-000000000000`;
    mkdirSync(join(folder, "media", id), { recursive: true });
    const assets = [1, 2].map((k) => {
      writeFileSync(join(folder, "media", id, `${k}.jpg`), randomBytes(50 * 1024));
      return { kind: "image", file: `media/${id}/${k}.jpg` };
    });
    items.push({
      id,
      url: `https://www.xiaohongshu.com/explore/${100000000 + n}`,
      title: `周末去海边的第${n}次旅行`,
      text: "今天天气很好，我们沿着海岸线走了很久。\n".repeat(5),
      sourceName: "小红书",
      author: "作者",
      createdAt: new Date(Date.UTC(2024, 0, 1) + n * 37000).toISOString(),
      status: "ready",
      error: null,
      assets,
      collection: "收件箱",
      tags: ["旅行", "海边"],
      favorite: false,
      likeCount: null,
      commentCount: null,
    });
  }
  writeFileSync(join(folder, "items.json"), JSON.stringify(items));
  return folder;
}

const start_script = `
  const m = await import(args[0]);
  // The page's own first read of the list has ended before the measured command starts.
  await m.invoke("list_items");
  await new Promise((r) => setTimeout(r, 500));
  const run = (window.__run = { start: null, end: null, reply: null, settings: [] });
  setTimeout(() => {
    run.start = performance.now();
    m.invoke(args[1], args[2]).then(
      (reply) => { run.end = performance.now(); run.reply = reply; },
      (error) => { run.end = performance.now(); run.reply = { error: String(error) }; },
    );
    // Meanwhile the page reads the library as a click in the settings does, 10 ms apart.
    (async () => {
      while (run.end === null) {
        const asked = performance.now();
        await m.invoke("get_settings");
        run.settings.push(performance.now() - asked);
        await new Promise((r) => setTimeout(r, 10));
      }
    })();
  }, 300);
  return true;`;

// Waits of the window-rectangle request, in ms, 5 ms apart, until `until` (given the count so far);
// `sentAt` holds when each was sent. The check of `until` runs a script in the page, which waits
// for the window thread too: its time counts as a wait of its own.
async function windowWaits(session, until) {
  const waits = [];
  waits.sentAt = [];
  for (;;) {
    const checked = performance.now();
    const done = await until(waits.length);
    if (waits.length % 20 === 19) {
      waits.push(performance.now() - checked);
      waits.sentAt.push(checked);
    }
    if (done) return waits;
    const sent = performance.now();
    await session.cmd("GET", "/window/rect");
    waits.push(performance.now() - sent);
    waits.sentAt.push(sent);
    await new Promise((r) => setTimeout(r, 5));
  }
}

// Starts the program on `home`, runs `command` from the page and measures the window thread.
async function measure(home, command, args) {
  const session = await Session.start({ home });
  await session.cmd("POST", "/timeouts", { script: 600000 });
  try {
    await waitFor(async () => (await session.run(`return document.readyState === "complete";`)).value, {
      what: "the main page",
      timeout: 60000,
    });
    const module = await session.moduleUrl();
    const idle = await windowWaits(session, (n) => n >= 40);
    const started = await session.run(start_script, module, command, args);
    if (!started.ok) throw new Error(started.error);
    const from = performance.now() + 300;
    let run = null;
    const busy = await windowWaits(session, async (n) => {
      if (n % 20 !== 19) return false;
      run = (await session.run(`return window.__run.end === null ? null : window.__run;`)).value;
      return run !== null;
    });
    const longest = Math.max(...busy);
    return {
      longest,
      // When the longest wait began, after the command was started (roughly).
      longestAt: Math.round(busy.sentAt[busy.indexOf(longest)] - from),
      idle: median(idle),
      settings: Math.max(0, ...run.settings),
      total: run.end - run.start,
      reply: run.reply,
    };
  } finally {
    await session.stop();
  }
}

// NOTES short notes, each in a folder of its own, made on first use.
const notes = Number(process.env.NOTES ?? 0);
function notesZip() {
  const path = join(tmpdir(), `tessary-bench-notes-${notes}.zip`);
  if (existsSync(path)) return path;
  execFileSync("python3", [
    "-c",
    "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n" +
      "  for n in range(int(sys.argv[2])): z.writestr('notes/%05d/index.md' % n, '# 第%d篇笔记\\n\\n今天天气很好。\\n' % n)\n",
    path,
    String(notes),
  ]);
  return path;
}

const settings = { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off" };

async function round(binary) {
  process.env.TESSARY_BINARY = binary;
  const source = library();
  const exporter = makeHome({ settings });
  copyFileSync(join(source, "items.json"), join(exporter.library, "items.json"));
  symlinkSync(join(source, "media"), join(exporter.library, "media"));
  const zip = join(exporter.home, "export.zip");
  const exported = await measure(exporter, "export_markdown", { dest: zip, favoritesOnly: false });
  const importer = makeHome({ settings });
  if (process.env.INTO === "full") copyFileSync(join(source, "items.json"), join(importer.library, "items.json"));
  const imported = await measure(importer, "import_markdown", { path: notes ? notesZip() : zip });
  rmSync(exporter.home, { recursive: true, force: true });
  rmSync(importer.home, { recursive: true, force: true });
  return { exported, imported };
}

const results = binaries.map(() => []);
for (let i = 0; i < rounds; i++)
  for (const [n, binary] of binaries.entries()) {
    results[n].push(await round(binary));
    console.error(`round ${i + 1}: ${binary}: ${JSON.stringify(results[n].at(-1))}`);
  }
console.log(`${count} items with two 50 KiB pictures each; medians of ${rounds}`);
for (const [n, binary] of binaries.entries()) {
  for (const which of ["exported", "imported"]) {
    const rs = results[n].map((r) => r[which]);
    const f = (key) => `${median(rs.map((r) => r[key])).toFixed(0)} ms`;
    console.log(
      `  ${binary}: ${which === "exported" ? "export_markdown" : "import_markdown"}: window thread's ` +
        `longest wait ${f("longest")} (idle ${f("idle")}), get_settings' longest wait ${f("settings")}, ` +
        `command ${f("total")}; ` +
        `reply ${JSON.stringify(rs[0].reply)}`,
    );
  }
}
