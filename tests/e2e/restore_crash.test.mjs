// A restore killed part way through in the real program: strace kills the process at a rename in
// the middle of replacing the library's files. The next start finds the whole library, and after
// both devices sync through Apache the second device still holds every item.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createHash, randomUUID } from "node:crypto";
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join, relative } from "node:path";
import { Session, makeHome, startProgram, waitFor, exitCode } from "./webdriver.mjs";
import { storedItem } from "./library-fixture.mjs";
import { apacheDav } from "./webdav-fixture.mjs";
import { programPid } from "./processes.mjs";

const user = "kit";
const password = "e2e restore pw";
const quiet = { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off", language: "zh-Hans" };
// The rename the program is killed at, counted from the moment strace attaches: the restore's
// fifth, by then media/ and items.json have left the library and nothing new has come in.
const killAt = 5;

let dav;
let homeA;
let homeB;
let backups;
let session;
const ids = Array.from({ length: 20 }, () => randomUUID()).sort();

function writeSettings(home, fields) {
  writeFileSync(
    join(home.library, "settings.json"),
    JSON.stringify({ ...quiet, webdavAddress: dav.address, webdavUsername: user, backupLocalDir: backups, ...fields }, null, 2),
  );
}

// Every file of the library's items.json, collections.json and media/: its relative path and a
// digest of its bytes.
function libraryFiles(home) {
  const files = {};
  const digest = (path) => createHash("sha256").update(readFileSync(path)).digest("hex").slice(0, 16);
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else files[relative(home.library, path)] = digest(path);
    }
  };
  for (const name of ["items.json", "collections.json"]) {
    if (existsSync(join(home.library, name))) files[name] = digest(join(home.library, name));
  }
  if (existsSync(join(home.library, "media"))) walk(join(home.library, "media"));
  return files;
}

// What a restore leaves beside the library while it runs.
const restoreLeftovers = (home) => readdirSync(join(home.library, "..")).filter((n) => n.startsWith("restore"));

async function listedIds() {
  const listed = await session.invoke("list_items");
  assert.ok(listed.ok, listed.error);
  return listed.value.map((i) => i.id).sort();
}

async function syncNow() {
  const synced = await session.invoke("sync_now");
  assert.ok(synced.ok, synced.error);
  assert.equal(synced.value.error, null);
}

// Runs `body` on a program started for `home`, then quits it whatever the outcome.
async function withProgram(home, body) {
  rmSync(home.exitFile, { force: true });
  session = await Session.open({ home });
  let failure = null;
  try {
    await body();
  } catch (e) {
    failure = e;
  }
  await session.invoke("quit_app").catch(() => {});
  try {
    await waitFor(() => exitCode(home) !== null, { timeout: 30000, what: "the program to exit" });
  } catch (e) {
    failure ??= e;
  }
  await session.stop();
  session = undefined;
  if (failure) throw failure;
}

before(async () => {
  dav = await apacheDav({ user, password });
  homeA = makeHome();
  homeB = makeHome();
  backups = join(homeA.home, "backups");
  mkdirSync(backups);
  const items = ids.map((id, n) => {
    mkdirSync(join(homeA.library, "media", id), { recursive: true });
    writeFileSync(join(homeA.library, "media", id, "a.png"), `picture ${n} `.repeat(200 + n));
    return storedItem(id, {
      title: `收藏 ${n}`,
      collection: n % 2 ? "旧文件夹" : "收件箱",
      assets: [{ kind: "image", file: `media/${id}/a.png` }],
    });
  });
  writeFileSync(join(homeA.library, "items.json"), JSON.stringify(items, null, 2));
  writeFileSync(join(homeA.library, "collections.json"), JSON.stringify({ folders: ["收件箱", "旧文件夹"], tags: [] }, null, 2));
  writeSettings(homeA, { webdavSyncEnabled: true });
  writeSettings(homeB, { webdavSyncEnabled: true });
});

after(async () => {
  if (session) await session.stop();
  await dav?.stop();
});

test("device A publishes 20 items and backs up; device B takes them", { timeout: 120000 }, async () => {
  await withProgram(homeA, async () => {
    const stored = await session.invoke("set_secret", { name: "webdav-password", value: password });
    assert.ok(stored.ok, stored.error);
    await syncNow();
    const backedUp = await session.invoke("backup_now");
    assert.ok(backedUp.ok, backedUp.error);
    assert.deepEqual(await listedIds(), ids);
  });
  await withProgram(homeB, async () => {
    await syncNow();
    assert.deepEqual(await listedIds(), ids);
  });
});

test("a restore killed at a rename: the next start has the whole library, and device B keeps every item", { timeout: 180000 }, async () => {
  // No sync pass meanwhile, so that the restore's renames are the only ones strace counts.
  writeSettings(homeA, { webdavSyncEnabled: false });
  const before = libraryFiles(homeA);
  assert.equal(Object.keys(before).filter((f) => f.startsWith("media/")).length, ids.length);

  rmSync(homeA.exitFile, { force: true });
  const program = await startProgram({ home: homeA });
  let tracer;
  try {
    session = await Session.attach({ home: homeA, target: program.target });
    const pid = await waitFor(() => programPid(program.child.pid), { what: "the program's process" });
    let traced = "";
    tracer = spawn(
      "strace",
      ["-f", "-p", String(pid), "-e", "trace=rename,renameat,renameat2",
       "-e", `inject=rename,renameat,renameat2:signal=KILL:when=${killAt}`, "-o", join(homeA.home, "strace.log")],
      { stdio: ["ignore", "ignore", "pipe"] },
    );
    tracer.stderr.on("data", (d) => (traced += d));
    await waitFor(() => traced.includes("attached"), { what: "strace to attach" });

    session.invoke("restore_latest_backup").catch(() => {});
    await waitFor(() => exitCode(homeA) !== null, { timeout: 60000, what: "the program to be killed" });
    assert.equal(exitCode(homeA), 137, program.log());
    // Killed inside the restore: its folders are still beside the library.
    assert.notDeepEqual(restoreLeftovers(homeA), [], readFileSync(join(homeA.home, "strace.log"), "utf8"));
  } finally {
    await session?.stop();
    session = undefined;
    tracer?.kill();
  }

  writeSettings(homeA, { webdavSyncEnabled: true });
  const seen = {};
  await withProgram(homeA, async () => {
    seen.itemsOnA = await listedIds();
    seen.filesOnA = libraryFiles(homeA);
    seen.leftovers = restoreLeftovers(homeA);
    await syncNow();
  });
  await withProgram(homeB, async () => {
    await syncNow();
    seen.itemsOnB = await listedIds();
    seen.mediaOnB = ids.filter((id) => existsSync(join(homeB.library, "media", id, "a.png")));
  });
  assert.deepEqual(seen, { itemsOnA: ids, filesOnA: before, leftovers: [], itemsOnB: ids, mediaOnB: ids });
});
