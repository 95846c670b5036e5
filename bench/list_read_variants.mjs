// How the page best reads a large `list_items` reply: the reply's address is asked for through the
// message handler, then read in the page by fetch with response.json() ("json") or with
// response.text() and JSON.parse ("text"), while a 0 ms timer chain measures the page's longest
// main-thread stall. A worker cannot be made from a blob: address under the page's policy.
// Usage: DISPLAY=... BIN=build/src/tessary SIZE=10000 VARIANTS=json,text node bench/list_read_variants.mjs
// (the library is library_bench's synthetic one in tmp, as bench/list_items_stall.mjs writes it).
import { copyFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Session, makeHome } from "../tests/e2e/webdriver.mjs";
const size = Number(process.env.SIZE ?? 10000);
process.env.TESSARY_BINARY = process.env.BIN;
const home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off" } });
copyFileSync(join(tmpdir(), `tessary-bench-library-${size}`, "items.json"), join(home.library, "items.json"));
const session = await Session.open({ home });
await session.cmd("POST", "/timeouts", { script: 180000 });
const script = `
  const variant = args[0];
  const h = window.webkit.messageHandlers.tessary;
  const key = window.__TESSARY__.invokeKey;
  await new Promise((r) => setTimeout(r, 3000));
  const gaps = []; let last = performance.now(); let running = true;
  const tick = () => { const now = performance.now(); gaps.push(now - last); last = now; if (running) setTimeout(tick, 0); };
  setTimeout(tick, 0);
  const t0 = performance.now();
  const reply = await h.postMessage({ key, cmd: "list_items", args: {} });
  const t1 = performance.now();
  let n;
  if (variant === "json") { n = (await (await fetch(reply.stream, {cache: "no-store"})).json()).length; }
  else if (variant === "text") { n = JSON.parse(await (await fetch(reply.stream, {cache: "no-store"})).text()).length; }
  const t2 = performance.now();
  await new Promise((r) => setTimeout(r, 300));
  running = false;
  return { variant, n, reply: t1 - t0, read: t2 - t1, longest: Math.max(...gaps), busy: gaps.filter((g) => g > 50).reduce((a, b) => a + b, 0) };`;
for (const v of (process.env.VARIANTS ?? "json,text,json,text").split(",")) {
  const r = await session.run(script, v);
  console.log(JSON.stringify(r));
}
await session.stop();
