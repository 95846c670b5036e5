// The real program under Xvfb, driven through WebKitWebDriver: the main page comes from the asset
// table, answers commands through the page-side module, and the window closes the program.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync, symlinkSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor, exitCode } from "./webdriver.mjs";

let home;
let session;

before(async () => {
  home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  session = await Session.open({ home });
});

after(async () => {
  if (session) await session.stop();
});

test("the main page is served from the asset table", { timeout: 60000 }, async () => {
  const r = await session.run(`return { href: location.href, title: document.title, text: document.body.innerText };`);
  assert.ok(r.ok, r.error);
  assert.match(r.value.href, /^tessary-app:\/\/localhost\//);
  assert.match(r.value.text, /Tessary/);
});

test("get_settings answers the 36 keys with their defaults where the file had none", { timeout: 60000 }, async () => {
  const r = await session.invoke("get_settings");
  assert.ok(r.ok, r.error);
  // The key order as the page sees it (WebDriver's own transfer does not keep it).
  const order = await session.run(`return Object.keys(await (await import(args[0])).invoke("get_settings"));`, await session.moduleUrl());
  assert.ok(order.ok, order.error);
  const keys = order.value;
  assert.equal(keys.length, 36);
  assert.equal(keys[0], "language");
  assert.equal(keys[35], "commentsEnabled");
  assert.equal(r.value.petEnabled, false);
  assert.equal(r.value.hotkey, "CommandOrControl+Shift+S");
  assert.equal(r.value.shortcutCollection, "收件箱");
});

test("get_sync_status answers running false", { timeout: 60000 }, async () => {
  const r = await session.invoke("get_sync_status");
  assert.ok(r.ok, r.error);
  assert.deepEqual(r.value, { running: false, lastSuccess: null, error: null });
});

test("an unknown command rejects with the not-found text", { timeout: 60000 }, async () => {
  const r = await session.invoke("x");
  assert.equal(r.ok, false);
  assert.equal(r.error, "Command x not found");
});

test("the asset protocol serves files below the app data folder and nothing else", { timeout: 60000 }, async () => {
  const media = join(home.library, "media", "item-1");
  mkdirSync(media, { recursive: true });
  const inside = join(media, "a b.bin");
  writeFileSync(inside, Buffer.alloc(300000, 7));
  const outside = join(home.home, "secret.txt");
  writeFileSync(outside, "not for pages");
  const link = join(media, "link.txt");
  symlinkSync(outside, link);
  const r = await session.run(
    // The URL form of the page module's convertFileSrc.
    `const load = async (path) => {
       try {
         const response = await fetch("tessary-asset://localhost/" + encodeURIComponent(path));
         return response.ok ? (await response.arrayBuffer()).byteLength : "status " + response.status;
       } catch (e) {
         return "failed: " + e;
       }
     };
     return [await load(args[0]), await load(args[1]), await load(args[2]), await load(args[3])];`,
    inside,
    outside,
    link,
    join(media, "..", "..", "..", "..", "secret.txt"),
  );
  assert.ok(r.ok, r.error);
  assert.equal(r.value[0], 300000);
  for (const refused of r.value.slice(1)) assert.notEqual(typeof refused, "number", JSON.stringify(r.value));
});

test("the main window is 1000 × 660 and titled Tessary", { timeout: 60000 }, async () => {
  const rect = await session.cmd("GET", "/window/rect");
  assert.equal(rect.width, 1000);
  assert.equal(rect.height, 660);
  const title = await session.run(`return document.title;`);
  assert.equal(title.value, "Tessary");
});

test("closing the main window with the pet off ends the program with code 0", { timeout: 60000 }, async () => {
  await session.cmd("DELETE", "/window").catch(() => {});
  const code = await waitFor(() => exitCode(home) !== null && { code: exitCode(home) }, {
    what: "the program to exit",
  });
  assert.equal(code.code, 0);
});
