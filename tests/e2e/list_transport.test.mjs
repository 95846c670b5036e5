// A large `list_items` reply in the real program: the page reads it once from the shell's loopback
// server, under an address of its own that no second read gets through, compressed; after a change
// the page's list holds the change and every other item as it was.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";
import { storedItem } from "./library-fixture.mjs";

const count = 1500;
let session;

before(async () => {
  const home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  // About 500 bytes an item: a reply well past the size that is read from an address.
  const start = Date.parse("2024-01-01T00:00:00Z");
  const items = Array.from({ length: count }, (_, i) =>
    storedItem(`item-${i}`, {
      title: `标题 ${i}`,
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

test("the loopback server sends the reply's text compressed, and the page reads the same list from it", { timeout: 60000 }, async () => {
  const r = await session.run(
    `const m = await import(args[0]);
     const reply = await m.invokeReply("list_items");
     const response = await fetch(reply.stream, { cache: "no-store" });
     const type = response.headers.get("content-type");
     const body = await response.arrayBuffer();
     const text = await new Response(new Blob([body]).stream().pipeThrough(new DecompressionStream("gzip"))).text();
     const items = await m.invoke("list_items");
     return { type, sent: body.byteLength, text, same: JSON.stringify(items) === text };`,
    await session.moduleUrl(),
  );
  assert.ok(r.ok, r.error);
  const { type, sent, text, same } = r.value;
  assert.equal(type, "application/gzip");
  const items = JSON.parse(text);
  assert.equal(items.length, count);
  assert.equal(items[0].id, `item-${count - 1}`);
  assert.ok(same, "the list read through the page is the reply's text");
  assert.ok(sent * 5 < Buffer.byteLength(text), `${sent} bytes sent for ${Buffer.byteLength(text)}`);
});

async function value(body, ...args) {
  const r = await session.run(body, ...args);
  assert.ok(r.ok, r.error);
  return r.value;
}

// The cards the Notes page has drawn (those near the view), each as id → title, and its count.
const notes = () =>
  value(
    `return {
       cards: [...document.querySelectorAll(".card")].map((c) => [c.dataset.id, c.querySelector("h3").textContent]),
       count: document.querySelector(".heading span")?.textContent ?? "",
     };`,
  );

test("after an edit, a capture and a removal the list shows each, and every other item as it was", { timeout: 120000 }, async () => {
  const found = await session.cmd("POST", "/element", { using: "css selector", value: '.nav-item[data-page="library"]' });
  await session.cmd("POST", `/element/${Object.values(found)[0]}/click`, {});
  const count = (n) => session.translated("{n} 条").then((t) => t.replace("{n}", String(n)));
  const before = await waitFor(async () => {
    const page = await notes();
    return page.count === (await count(1500)) && page.cards.length > 10 && page.cards;
  }, { what: "the Notes page with every item" });
  assert.deepEqual(before.slice(0, 3).map(([id]) => id), ["item-1499", "item-1498", "item-1497"]);

  for (const [cmd, args] of [
    ["update_item", { id: "item-1499", patch: { title: "改过的标题", favorite: true } }],
    ["delete_item", { id: "item-1497" }],
    ["capture_shortcut", { text: "新的一条" }],
  ]) {
    const r = await session.invoke(cmd, args);
    assert.ok(r.ok, `${cmd}: ${r.error}`);
  }
  const after = await waitFor(async () => {
    const page = await notes();
    return page.count === (await count(1500)) && !page.cards.some(([id]) => id === "item-1497") && page.cards;
  }, { what: "the Notes page after the changes" });
  const titles = new Map(after);
  // The capture comes first, the edited item next, with its new title and star.
  assert.equal(after[1][0], "item-1499");
  assert.equal(titles.get("item-1499"), "改过的标题");
  assert.ok(!titles.has("item-1497"));
  const captured = after[0][0];
  assert.ok(!captured.startsWith("item-"), captured);
  // Every other card drawn shows its item as it was, in the order it had.
  const others = after.filter(([id]) => id.startsWith("item-") && id !== "item-1499");
  assert.ok(others.length > 10);
  for (const [id, title] of others) assert.equal(title, `标题 ${id.slice("item-".length)}`);
  const order = before.map(([id]) => id).filter((id) => titles.has(id) && id !== "item-1499");
  assert.deepEqual(
    others.map(([id]) => id).filter((id) => order.includes(id)),
    order.filter((id) => id !== "item-1497"),
  );
  assert.ok(await value(`return !!document.querySelector('.card[data-id="item-1499"] .fav-mark');`));
});
