// Importing a Markdown ZIP from the page in the real program: the items and their pictures land
// in the library, the page hears "library-changed", and a second import skips everything.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";

const ID = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";
let home;
let session;
let zip;

before(async () => {
  home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  zip = join(home.home, "notes.zip");
  const note = `---\ntessary_format: 1\nid: "${ID}"\ntitle: "Trip"\nsource: "https://example.com/trip"\nplatform: "X"\ncollection: "旅行"\ntags:\n  - "a"\ncreated_at: "2025-03-04T05:06:07Z"\nfavorite: true\n---\n\n# Trip\n\nBody\n\n![图 1](images/001.png)\n`;
  execFileSync("python3", [
    "-c",
    "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n  z.writestr('items/0001-Trip/index.md', sys.argv[2])\n  z.writestr('items/0001-Trip/images/001.png', 'PNG')\n",
    zip,
    note,
  ]);
  session = await Session.open({ home });
  await session.record("library-changed");
});

after(async () => {
  if (session) await session.stop();
});

test("import_markdown adds the notes with their pictures and tells the page", async () => {
  const r = await session.invoke("import_markdown", { path: zip });
  assert.ok(r.ok, r.error);
  assert.deepEqual(r.value, { imported: 1, skippedDuplicates: 0, images: 1 });
  await waitFor(async () => (await session.seen("library-changed")).length >= 1, { what: "library-changed" });

  const items = JSON.parse(readFileSync(join(home.library, "items.json"), "utf8"));
  const item = items.find((i) => i.id === ID);
  assert.ok(item);
  assert.equal(item.title, "Trip");
  assert.equal(item.text, "Body");
  assert.equal(item.status, "ready");
  assert.equal(item.favorite, true);
  assert.deepEqual(item.tags, ["a"]);
  assert.deepEqual(item.assets, [{ kind: "image", file: `media/${ID}/01.png` }]);
  assert.equal(readFileSync(join(home.library, "media", ID, "01.png"), "utf8"), "PNG");
  const collections = JSON.parse(readFileSync(join(home.library, "collections.json"), "utf8"));
  assert.ok(collections.folders.includes("旅行"));
});

test("importing the same archive again skips it and still tells the page", async () => {
  const before = (await session.seen("library-changed")).length;
  const r = await session.invoke("import_markdown", { path: zip });
  assert.ok(r.ok, r.error);
  assert.deepEqual(r.value, { imported: 0, skippedDuplicates: 1, images: 0 });
  await waitFor(async () => (await session.seen("library-changed")).length > before, { what: "library-changed" });
});

test("a file that is not there fails with the open error", async () => {
  const r = await session.invoke("import_markdown", { path: join(home.home, "missing.zip") });
  assert.equal(r.ok, false);
  assert.equal(r.error, "无法打开文件：No such file or directory");
  assert.equal(existsSync(join(home.library, "media", "missing")), false);
});

test("note bombs are refused before they are read, the library untouched", async () => {
  // A note of 8 MiB and one byte, and 40 notes of 7 MiB of "word " (280 MiB in all), each deflated
  // to a few KiB.
  const make = (name, count, size) => {
    const path = join(home.home, name);
    execFileSync("python3", [
      "-c",
      "import sys, zipfile\ncount, size = int(sys.argv[2]), int(sys.argv[3])\ntext = ('word ' * (size // 5 + 1))[:size]\nwith zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n  for n in range(count): z.writestr('big%d/index.md' % n, text)\n  z.writestr('big0/a.png', 'PNG')\n",
      path,
      String(count),
      String(size),
    ]);
    return path;
  };
  const items = readFileSync(join(home.library, "items.json"), "utf8");
  const cases = [
    [make("big-note.zip", 1, (8 << 20) + 1), "压缩包内有笔记过大"],
    [make("split-bomb.zip", 40, 7 << 20), "压缩包内的笔记合计过大"],
  ];
  for (const [path, error] of cases) {
    const r = await session.invoke("import_markdown", { path });
    assert.deepEqual(r, { ok: false, error });
    assert.equal(readFileSync(join(home.library, "items.json"), "utf8"), items);
  }
});
