// The WebDAV connection test in the real program, called through the pages' command module, against
// Apache httpd with mod_dav on a loopback port (as nobody when the suite runs as root).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync, readFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";
import { apacheDav } from "./webdav-fixture.mjs";

let home;
let session;
let apache;
let address;
const itemId = "0f8fad5b-d9cb-469f-a165-70867728950e";

before(async () => {
  apache = await apacheDav({ user: "ann", password: "s3cret pw" });
  address = apache.address;
  home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  mkdirSync(join(home.library, "media", itemId), { recursive: true });
  writeFileSync(join(home.library, "media", itemId, "a.png"), "png bytes");
  writeFileSync(
    join(home.library, "items.json"),
    JSON.stringify([
      {
        id: itemId, url: "https://example.com/post", title: "Kept in step", text: "", sourceName: "X",
        author: null, createdAt: "2024-05-01T08:30:00Z", status: "ready", error: null,
        assets: [{ kind: "image", file: `media/${itemId}/a.png` }], collection: "收件箱", tags: [],
        favorite: false, likeCount: null, commentCount: null,
      },
    ]),
  );
  session = await Session.open({ home });
});

after(async () => {
  if (session) await session.stop();
  if (apache) await apache.stop();
});

test("test_webdav answers null for the right password and keeps it for later tests", async () => {
  const ok = await session.invoke("test_webdav", { address, username: "ann", password: "  s3cret pw " });
  assert.ok(ok.ok, ok.error);
  assert.equal(ok.value, null);
  // No password typed: the stored one is used.
  const again = await session.invoke("test_webdav", { address, username: "ann", password: "" });
  assert.ok(again.ok, again.error);
});

test("a wrong password fails with the status and leaves the stored password", async () => {
  const wrong = await session.invoke("test_webdav", { address, username: "ann", password: "wrong" });
  assert.equal(wrong.ok, false);
  assert.equal(wrong.error, "WebDAV 同步失败：HTTP 401");
  const stored = await session.invoke("test_webdav", { address, username: "ann", password: "" });
  assert.ok(stored.ok, stored.error);
});

test("addresses are checked before anything is sent", async () => {
  const remote = await session.invoke("test_webdav", { address: "http://203.0.113.5/dav", username: "ann", password: "" });
  assert.equal(remote.ok, false);
  assert.equal(remote.error, "WebDAV 地址需要使用 HTTPS；可信局域网内可使用私有 IP 的 HTTP 地址");
  const query = await session.invoke("test_webdav", { address: `${address}?x=1`, username: "ann", password: "" });
  assert.equal(query.ok, false);
  assert.equal(query.error, "WebDAV 地址需要使用 HTTPS；可信局域网内可使用私有 IP 的 HTTP 地址，且不能包含账号、查询参数或片段");
});

test("with sync on, every save of items.json is recorded in sync-state.json", async () => {
  const current = await session.invoke("get_settings");
  assert.ok(current.ok, current.error);
  const saved = await session.invoke("save_settings", {
    settings: { ...current.value, webdavSyncEnabled: true, webdavAddress: address, webdavUsername: "ann" },
  });
  assert.ok(saved.ok, saved.error);
  const key = `${address.replace(/\/+$/, "")}\nann`;
  const journalPath = join(home.library, "sync-state.json");
  const entryWith = async (title) =>
    waitFor(() => {
      if (!existsSync(journalPath)) return null;
      const entry = JSON.parse(readFileSync(journalPath, "utf8")).accounts[key]?.entries[itemId];
      return entry?.record.item?.title === title ? entry : null;
    }, { what: `the record of "${title}"` });

  assert.ok((await session.invoke("update_item", { id: itemId, patch: { title: "Renamed" } })).ok);
  const first = await entryWith("Renamed");
  assert.equal(first.record.revision, first.record.mediaRevision);
  assert.deepEqual(first.record.files, { [`media/${itemId}/a.png`]: 9 });
  assert.equal(first.media_dirty, true);

  assert.ok((await session.invoke("update_item", { id: itemId, patch: { title: "Renamed again" } })).ok);
  const second = await entryWith("Renamed again");
  assert.notEqual(second.record.revision, first.record.revision);
  assert.equal(second.record.mediaRevision, first.record.mediaRevision);
  assert.ok(second.record.modifiedAt > first.record.modifiedAt);

  assert.ok((await session.invoke("delete_item", { id: itemId })).ok);
  const gone = await waitFor(() => {
    const entry = JSON.parse(readFileSync(journalPath, "utf8")).accounts[key].entries[itemId];
    return entry.record.item === null ? entry : null;
  }, { what: "the tombstone" });
  assert.deepEqual(gone.record.files, {});
  assert.equal(gone.media_dirty, false);
});
