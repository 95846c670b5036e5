// What "library-changed" tells the page in the running program: the ids a change added, changed
// or removed, which get_items then reads in list_items' form.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { Session, makeHome, waitFor } from "./webdriver.mjs";

let session;

before(async () => {
  const home = makeHome({
    settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off" },
  });
  session = await Session.open({ home });
  await session.record("library-changed");
});

after(async () => {
  if (session) await session.stop();
});

// Waits for the next event after the `count` already seen, and gives its payload.
async function nextChange(count) {
  await waitFor(async () => (await session.seen("library-changed")).length > count, {
    what: "library-changed",
  });
  return (await session.seen("library-changed"))[count];
}

test("a capture, an edit and a delete each name their item, and get_items reads it", { timeout: 60000 }, async () => {
  let count = (await session.seen("library-changed")).length;
  const captured = await session.invoke("capture_shortcut", { text: "周末去杭州，西湖边走了一圈。" });
  assert.ok(captured.ok, captured.error);
  const id = captured.value;
  assert.deepEqual(await nextChange(count++), { all: false, ids: [id], removed: [] });

  const got = await session.invoke("get_items", { ids: [id, "00000000-0000-4000-8000-000000000000"] });
  assert.ok(got.ok, got.error);
  const listed = await session.invoke("list_items");
  assert.ok(listed.ok, listed.error);
  assert.deepEqual(got.value, listed.value.filter((item) => item.id === id));

  const updated = await session.invoke("update_item", { id, patch: { title: "杭州" } });
  assert.ok(updated.ok, updated.error);
  assert.deepEqual(await nextChange(count++), { all: false, ids: [id], removed: [] });

  const deleted = await session.invoke("delete_item", { id });
  assert.ok(deleted.ok, deleted.error);
  assert.deepEqual(await nextChange(count++), { all: false, ids: [], removed: [id] });
  const gone = await session.invoke("get_items", { ids: [id] });
  assert.deepEqual(gone.value, []);

  const cleared = await session.invoke("clear_library");
  assert.ok(cleared.ok, cleared.error);
  assert.deepEqual(await nextChange(count++), { all: true, ids: [], removed: [] });
});
