// Markdown ZIP export and the Obsidian export through the page-side module of the running program:
// the archive and its reply, a note written into the vault, and the link handed to the system's
// handler for obsidian: links (a handler this suite registers, which writes down what it gets).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";

let home;
let session;
let handlerOut;

const item = (id, title, status, assets = []) => ({
  id,
  url: `https://example.com/${id}`,
  title,
  text: "",
  sourceName: "X",
  author: null,
  createdAt: "2024-05-01T08:30:00Z",
  status,
  error: null,
  assets,
  collection: "收件箱",
  tags: [],
  favorite: false,
  likeCount: null,
  commentCount: null,
});

before(async () => {
  home = makeHome({
    settings: {
      petEnabled: false,
      trayEnabled: false,
      hotkeyEnabled: false,
      obsidianMode: "files",
      obsidianVaultDir: "",
    },
  });
  mkdirSync(join(home.library, "media", "ready-1"), { recursive: true });
  writeFileSync(join(home.library, "media", "ready-1", "a.PNG"), "png bytes");
  writeFileSync(
    join(home.library, "items.json"),
    JSON.stringify(
      [
        item("ready-1", "Hello World", "ready", [
          { kind: "image", file: "media/ready-1/a.PNG" },
          { kind: "video", file: "media/ready-1/v.mp4" },
        ]),
        item("pending-1", "Later", "pending"),
        item("failed-1", "Broken", "failed"),
      ],
      null,
      2,
    ),
  );
  // The handler of obsidian: links for this home: a script that writes its one argument down.
  handlerOut = join(home.home, "obsidian-link.txt");
  const handler = join(home.home, "obsidian-handler.sh");
  writeFileSync(handler, `#!/bin/sh\nprintf '%s' "$1" > "${handlerOut}"\n`);
  chmodSync(handler, 0o755);
  const applications = join(home.dataHome, "applications");
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, "obsidian-test.desktop"),
    `[Desktop Entry]\nType=Application\nName=Obsidian test\nExec=${handler} %u\nMimeType=x-scheme-handler/obsidian;\nNoDisplay=true\n`,
  );
  const config = join(home.home, "config");
  mkdirSync(config, { recursive: true });
  writeFileSync(
    join(config, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/obsidian=obsidian-test.desktop\n",
  );
  session = await Session.open({ home });
});

after(async () => {
  if (session) await session.stop();
});

async function saveWith(patch) {
  const current = await session.invoke("get_settings");
  assert.ok(current.ok, current.error);
  const saved = await session.invoke("save_settings", { settings: { ...current.value, ...patch } });
  assert.ok(saved.ok, saved.error);
}

test("export_markdown writes the archive and replies the counts", async () => {
  const dest = join(home.home, "export.zip");
  const r = await session.invoke("export_markdown", { dest, favoritesOnly: false });
  assert.ok(r.ok, r.error);
  // Only the ready item goes in; the pending and the failed one are counted as left out.
  assert.deepEqual(r.value, { itemCount: 1, imageCount: 1, skippedAssetCount: 1, leftOutCount: 2 });
  const listing = execFileSync("unzip", ["-Z1", dest], { encoding: "utf8" }).trim().split("\n");
  assert.deepEqual(listing, [
    "items/0001-Hello-World/images/001.png",
    "items/0001-Hello-World/index.md",
    "manifest.json",
    "index.md",
  ]);

  const starred = await session.invoke("export_markdown", { dest: join(home.home, "starred.zip"), favoritesOnly: true });
  assert.deepEqual(starred, { ok: false, error: "还没有星标收藏" });
  assert.equal(existsSync(join(home.home, "starred.zip")), false);
});

test("export_to_obsidian in files mode writes the note into the vault", async () => {
  assert.deepEqual(await session.invoke("export_to_obsidian", { id: "ready-1" }), {
    ok: false,
    error: "请先在设置中选择 Obsidian 库文件夹",
  });
  const vault = join(home.home, "new vault");
  await saveWith({ obsidianMode: "files", obsidianVaultDir: vault });
  const r = await session.invoke("export_to_obsidian", { id: "ready-1" });
  assert.ok(r.ok, r.error);
  const note = join(vault, "Tessary", "20240501-Hello-World.md");
  assert.equal(r.value, note);
  assert.match(readFileSync(note, "utf8"), /\n# Hello World\n\n!\[\[attachments\/20240501-Hello-World\/01\.png\]\]\n$/);
  assert.equal(readFileSync(join(vault, "Tessary", "attachments", "20240501-Hello-World", "01.png"), "utf8"), "png bytes");
  assert.deepEqual(await session.invoke("export_to_obsidian", { id: "nope" }), { ok: false, error: "找不到这条收藏" });
});

test("export_to_obsidian in link mode hands the link to the obsidian: handler", async () => {
  await saveWith({ obsidianMode: "link", obsidianVaultName: " My Vault " });
  const r = await session.invoke("export_to_obsidian", { id: "ready-1" });
  assert.deepEqual(r, { ok: true, value: "已发送到 Obsidian" });
  const link = await waitFor(() => existsSync(handlerOut) && readFileSync(handlerOut, "utf8"), {
    what: "the handler to receive the link",
  });
  assert.equal(
    link,
    "obsidian://new?vault=My+Vault&name=Hello-World&content=Hello+World%0A%0A%0A%0A" +
      "%E6%9D%A5%E6%BA%90%EF%BC%9Ahttps%3A%2F%2Fexample.com%2Fready-1",
  );
});
