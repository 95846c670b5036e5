// The library is read while the window and its page come in, in the real program: with the first
// open of items.json held back by strace, the page is drawn and marked ready before the library is
// read; what the page asks meanwhile is answered once the library is in, from it; and a start-up
// notice about an unreadable file still reaches the page that listens already.
import { test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";
import { storedItem } from "./library-fixture.mjs";

const quietSettings = { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off" };
// How long the program's first open of items.json is held back: longer than a start of the page on
// a busy machine.
const heldMs = 30000;

async function value(session, body, ...args) {
  const r = await session.run(body, ...args);
  if (!r.ok) throw new Error(r.error);
  return r.value;
}

// Starts the program with `itemsText` as its items.json, the first open of which strace holds back,
// and waits until its page is ready.
async function startWithTheLibraryHeld(t, itemsText) {
  const home = makeHome({ settings: quietSettings });
  const items = join(home.library, "items.json");
  writeFileSync(items, itemsText);
  writeFileSync(
    home.launcher,
    `#!/bin/sh\nexec strace -f --seccomp-bpf -o /dev/null -e trace=openat -P "${items}" ` +
      `-e inject=openat:delay_exit=${heldMs * 1000}:when=1 "${process.env.TESSARY_BINARY}" "$@"\n`,
  );
  let session;
  t.after(async () => {
    if (session) await session.stop();
  });
  session = await Session.start({ home });
  await session.mainPage();
  return session;
}

test("the page is ready before the library is read, and what it asked meanwhile is answered from the library", { timeout: 150000 }, async (t) => {
  const id = randomUUID();
  const items = JSON.stringify([storedItem(id, { title: "读完再答", text: "潮水" })]);
  const session = await startWithTheLibraryHeld(t, items);

  // Asked before the library is in: no answer yet, neither an empty list nor an error.
  await value(session, `
    window.__listed = (await import(args[0])).invoke("list_items").then(
      (list) => ({ list }), (error) => ({ error: String(error) }));
    window.__listed.then((answer) => (window.__answer = answer));
    return true;`, await session.moduleUrl());
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await value(session, `return await Promise.race([window.__listed, new Promise((r) => setTimeout(r, 50, "waiting"))]);`), "waiting");

  const answer = await waitFor(() => value(session, `return window.__answer ?? null;`), {
    timeout: heldMs + 30000,
    what: "the answer to list_items",
  });
  assert.equal(answer.error, undefined);
  assert.deepEqual(answer.list.map((item) => [item.id, item.title]), [[id, "读完再答"]]);

  // The page's own first list arrives as well.
  const found = await session.cmd("POST", "/element", { using: "css selector", value: '.nav-item[data-page="library"]' });
  await session.cmd("POST", `/element/${Object.values(found)[0]}/click`, {});
  await waitFor(() => value(session, `return !!document.querySelector(\`.card[data-id="\${args[0]}"]\`);`, id), {
    timeout: 30000,
    what: "the item's card",
  });
});

test("a notice about an unreadable items.json read after the page listens reaches the page", { timeout: 150000 }, async (t) => {
  const session = await startWithTheLibraryHeld(t, '[{"broken":');
  await value(session, `
    window.__toasts = [];
    const look = () => {
      const text = document.querySelector(".toast")?.textContent;
      if (text && window.__toasts.at(-1) !== text) window.__toasts.push(text);
    };
    new MutationObserver(look).observe(document, { subtree: true, childList: true, characterData: true });
    return true;`);
  const [shown] = await waitFor(async () => {
    const toasts = await value(session, `return window.__toasts;`);
    return toasts.length > 0 && toasts;
  }, { timeout: heldMs + 30000, interval: 50, what: "the notice about items.json" });
  assert.match(shown, /^Couldn't read items\.json; the original was kept as items\.unreadable-\d{8}-\d{6}\.json$/);
});
