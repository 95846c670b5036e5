// Backup to a local folder and restore of the latest backup through the page-side module of the
// running program: the archive lands in the folder, and the restore brings back a deleted item and
// its media, tells the page "library-changed" and keeps the settings in effect.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";

let home;
let session;
let backups;

const item = (id, title) => ({
  id,
  url: `https://example.com/${id}`,
  title,
  text: "",
  sourceName: "X",
  author: null,
  createdAt: "2024-05-01T08:30:00Z",
  status: "ready",
  error: null,
  assets: [{ kind: "image", file: `media/${id}/a.png` }],
  collection: "收件箱",
  tags: [],
  favorite: false,
  likeCount: null,
  commentCount: null,
});

before(async () => {
  home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  backups = join(home.home, "backups");
  mkdirSync(backups);
  writeFileSync(
    join(home.library, "settings.json"),
    JSON.stringify({ petEnabled: false, trayEnabled: false, hotkeyEnabled: false, backupLocalDir: backups }),
  );
  for (const id of ["keep-1", "gone-1"]) {
    mkdirSync(join(home.library, "media", id), { recursive: true });
    writeFileSync(join(home.library, "media", id, "a.png"), `${id} bytes`);
  }
  writeFileSync(join(home.library, "items.json"), JSON.stringify([item("keep-1", "Keep"), item("gone-1", "Gone")]));
  session = await Session.open({ home });
  const r = await session.run(
    `window.__libraryChanged = 0;
     await (await import(args[0])).listen("library-changed", () => { window.__libraryChanged += 1; });
     return true;`,
    await session.moduleUrl(),
  );
  assert.ok(r.ok, r.error);
});

after(async () => {
  if (session) await session.stop();
});

const ids = async () => {
  const listed = await session.invoke("list_items");
  assert.ok(listed.ok, listed.error);
  return listed.value.map((i) => i.id).sort();
};

test("backup_now writes the archive and restore_latest_backup brings the library back", async () => {
  const backedUp = await session.invoke("backup_now");
  assert.ok(backedUp.ok, backedUp.error);
  assert.match(backedUp.value, /^备份完成，共 \d+ 个文件。$/);
  const names = readdirSync(backups);
  assert.equal(names.length, 1);
  assert.match(names[0], /^tessary-desktop-backup-\d{8}-\d{6}\.zip$/);

  const removed = await session.invoke("delete_item", { id: "gone-1" });
  assert.ok(removed.ok, removed.error);
  assert.deepEqual(await ids(), ["keep-1"]);
  const settingsBefore = (await session.invoke("get_settings")).value;
  const changedBefore = (await session.run(`return window.__libraryChanged;`)).value;

  const restored = await session.invoke("restore_latest_backup");
  assert.deepEqual(restored, { ok: true, value: "备份已恢复到本机资料库。" });
  await waitFor(async () => (await session.run(`return window.__libraryChanged;`)).value > changedBefore, {
    what: "library-changed",
  });
  assert.deepEqual(await ids(), ["gone-1", "keep-1"]);
  assert.equal(readFileSync(join(home.library, "media", "gone-1", "a.png"), "utf8"), "gone-1 bytes");
  assert.deepEqual((await session.invoke("get_settings")).value, settingsBefore);
  const beside = readdirSync(join(home.library, "..")).filter((n) => n.startsWith("restore-"));
  assert.deepEqual(beside, []);
  assert.ok(existsSync(join(backups, names[0])));
});
