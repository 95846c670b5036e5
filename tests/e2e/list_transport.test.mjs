// A large `list_items` reply in the real program: the page reads it once from the shell's loopback
// server, under an address of its own that no second read gets through.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome } from "./webdriver.mjs";
import { storedItem } from "./library-fixture.mjs";

const count = 1500;
let session;

before(async () => {
  const home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  // About 500 bytes an item: a reply well past the size that is read from an address.
  const start = Date.parse("2024-01-01T00:00:00Z");
  const items = Array.from({ length: count }, (_, i) =>
    storedItem(`item-${i}`, {
      text: `第${i}条 ` + "x".repeat(400),
      createdAt: new Date(start + i * 1000).toISOString(),
    }),
  );
  writeFileSync(join(home.library, "items.json"), JSON.stringify(items, null, 2));
  session = await Session.open({ home });
});

after(async () => {
  if (session) await session.stop();
});

test("a large list arrives whole over the loopback server, read once", { timeout: 60000 }, async () => {
  const r = await session.run(
    `const m = await import(args[0]);
     const earlier = new Set(performance.getEntriesByType("resource").map((e) => e.name));
     const items = await m.invoke("list_items");
     const reads = performance.getEntriesByType("resource").map((e) => e.name).filter((n) => n.includes("/.reply/") && !earlier.has(n));
     const again = [];
     for (const read of reads) {
       try {
         again.push((await fetch(read, { cache: "no-store" })).status);
       } catch (error) {
         again.push("refused: " + error);
       }
     }
     return { ids: items.map((i) => i.id), text: items[0].text, dir: items[0].libraryDir, reads, again };`,
    await session.moduleUrl(),
  );
  assert.ok(r.ok, r.error);
  const { ids, text, dir, reads, again } = r.value;
  assert.equal(ids.length, count);
  assert.deepEqual(ids.slice(0, 3), [`item-${count - 1}`, `item-${count - 2}`, `item-${count - 3}`]);
  assert.equal(text, `第${count - 1}条 ` + "x".repeat(400));
  assert.equal(dir, session.home.library);
  // This call's read (the page's own first read of the list may end meanwhile too).
  assert.ok(reads.length >= 1, "the reply was read from an address");
  for (const read of reads)
    assert.match(read, /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/\.reply\/[0-9a-f]{32}$/);
  // Each address is spent: a second read gets nothing.
  assert.ok(!again.includes(200), `read again: ${again}`);
});
