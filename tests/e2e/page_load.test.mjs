// What the main page loads first, in the real program: the item viewer's code is not part of the
// page's first load (the scripts the document names and what they import), but a chunk the page
// imports when an item is first opened, or ahead of that once the page is ready; and the page's
// font lists name only the families this machine has.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";
import { storedItem } from "./library-fixture.mjs";

const id = randomUUID();
let session;

before(async () => {
  const home = makeHome({
    settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off" },
  });
  const items = [storedItem(id, { title: "一条笔记", text: "海边的风" })];
  writeFileSync(join(home.library, "items.json"), JSON.stringify(items, null, 2));
  session = await Session.open({ home });
});

after(async () => {
  if (session) await session.stop();
});

async function value(body, ...args) {
  const r = await session.run(body, ...args);
  if (!r.ok) throw new Error(r.error);
  return r.value;
}

async function click(css) {
  const found = await session.cmd("POST", "/element", { using: "css selector", value: css });
  await session.cmd("POST", `/element/${Object.values(found)[0]}/click`, {});
}

// Run in the page: the page's scripts as the program serves them. `first` holds those the document
// names with all they import statically, `later` those that code imports only when it asks for
// them; each by address, with its text.
async function pageScripts() {
  const read = async (url) => (await fetch(url)).text();
  const html = await read("/index.html");
  const named = /<script[^>]*\ssrc="([^"]+)"|<link[^>]*rel="modulepreload"[^>]*\shref="([^"]+)"/g;
  const staticImport = /\bimport\s*(?:[\w$*{},\s]+?\s*from\s*)?["']([^"']+\.js)["']/g;
  const dynamicImport = /\bimport\(\s*["']([^"']+\.js)["']\s*\)/g;
  const queue = [...html.matchAll(named)].map((m) => new URL(m[1] ?? m[2], location.href).href);
  const first = {};
  const asked = new Set();
  while (queue.length > 0) {
    const url = queue.shift();
    if (url in first) continue;
    const code = await read(url);
    first[url] = code;
    for (const m of code.matchAll(staticImport)) queue.push(new URL(m[1], url).href);
    for (const m of code.matchAll(dynamicImport)) asked.add(new URL(m[1], url).href);
  }
  const later = {};
  for (const url of asked) if (!(url in first)) later[url] = await read(url);
  return { first, later };
}

test("the viewer's code is left out of the page's first load, and the first open shows it", { timeout: 90000 }, async () => {
  const { first, later } = await value(`return await (${pageScripts.toString()})();`);
  assert.ok(Object.keys(first).some((url) => /\/assets\/main-[^/]*\.js$/.test(url)), Object.keys(first).join(", "));
  // The viewer's close button is drawn by the viewer's code alone.
  const viewerCode = (scripts) => Object.keys(scripts).filter((url) => scripts[url].includes('"viewer-close"'));
  assert.deepEqual(viewerCode(first), [], "the first load holds the viewer");
  assert.equal(viewerCode(later).length, 1, `the viewer is in none of ${Object.keys(later).join(", ")}`);

  await click('.nav-item[data-page="library"]');
  await waitFor(() => value(`return !!document.querySelector(\`.card[data-id="\${args[0]}"]\`);`, id), { what: "the card" });
  await click(`.card[data-id="${id}"]`);
  await waitFor(() => value(`return document.querySelector(\`.viewer[data-id="\${args[0]}"]\`)?.textContent ?? "";`, id), {
    what: "the viewer",
  });
  assert.match(await value(`return document.querySelector(".viewer").textContent;`), /海边的风/);
});

test("the page's font lists name only the families this machine has", { timeout: 60000 }, async () => {
  const key = (name) => name.trim().replace(/^["']|["']$/g, "").toLowerCase().replace(/\s+/g, "");
  const installed = new Set(
    execFileSync("fc-list", [":", "family"], { encoding: "utf8" })
      .split(/[\n,]/)
      .map(key),
  );
  const generic = new Set(["sans-serif", "monospace"]);
  // Each list as the stylesheets give it, and where the page's text takes it from.
  const lists = [
    [
      "the body",
      `return getComputedStyle(document.body).fontFamily;`,
      '-apple-system, BlinkMacSystemFont, "PingFang SC", "Segoe UI", "Microsoft YaHei UI", "Microsoft YaHei", sans-serif',
    ],
    [
      "a keyboard hint",
      `const kbd = document.body.appendChild(document.createElement("kbd"));
       const family = getComputedStyle(kbd).fontFamily;
       kbd.remove();
       return family;`,
      '-apple-system, "Segoe UI", sans-serif',
    ],
    [
      "monospaced text",
      `return getComputedStyle(document.documentElement).getPropertyValue("--font-mono");`,
      'ui-monospace, "SF Mono", Menlo, Consolas, monospace',
    ],
  ];
  for (const [where, read, designed] of lists) {
    const family = await value(read);
    const expected = designed.split(",").map(key).filter((name) => installed.has(name) || generic.has(name));
    assert.deepEqual(family.split(",").map(key), expected, `${where}: ${family}`);
  }
});
