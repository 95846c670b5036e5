// Byte ranges on the asset protocol, fetched by the real page from a file below the app data folder:
// one range gives its exact bytes with 206, a range past the end 416, two ranges the whole file.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome } from "./webdriver.mjs";

let home;
let session;

before(async () => {
  home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  session = await Session.open({ home });
});

after(async () => {
  if (session) await session.stop();
});

test("the asset protocol answers Range requests", { timeout: 60000 }, async () => {
  const media = join(home.library, "media", "item-1");
  mkdirSync(media, { recursive: true });
  const file = join(media, "clip.mp4");
  const bytes = Buffer.alloc(1000, 0).map((_, i) => i % 251);
  writeFileSync(file, bytes);
  const r = await session.run(
    `const url = "tessary-asset://localhost/" + encodeURIComponent(args[0]);
     const load = async (range) => {
       try {
         const response = await fetch(url, { headers: { Range: range } });
         const body = new Uint8Array(await response.arrayBuffer());
         return { status: response.status, length: body.length, first: body[0], last: body[body.length - 1] };
       } catch (e) {
         return { failed: String(e) };
       }
     };
     return [await load("bytes=100-199"), await load("bytes=900-"), await load("bytes=-50"),
             await load("bytes=1000-"), await load("bytes=0-1,5-6")];`,
    file,
  );
  assert.ok(r.ok, r.error);
  const [closed, open, suffix, past, several] = r.value;
  const part = (from, to) => ({ status: 206, length: to - from + 1, first: from % 251, last: to % 251 });
  assert.deepEqual(closed, part(100, 199));
  assert.deepEqual(open, part(900, 999));
  assert.deepEqual(suffix, part(950, 999));
  assert.equal(past.status, 416, JSON.stringify(past));
  assert.deepEqual(several, { status: 200, length: 1000, first: 0, last: 999 % 251 });
});
