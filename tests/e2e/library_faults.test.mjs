// The library when things go wrong, on the real program: a second instance on the same data
// folder, a disk that fills up under a save, and library files that cannot be read at start-up.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import {
  closeSync,
  existsSync,
  mkdirSync,
  openSync,
  readFileSync,
  readdirSync,
  renameSync,
  statSync,
  statfsSync,
  unlinkSync,
  writeFileSync,
  writeSync,
} from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Session, makeHome, programEnv, waitFor, exitCode } from "./webdriver.mjs";
import { siteFixture } from "./site-fixture.mjs";

// Each capture starts archiving its post from the site fixture. The posts' pages stay unanswered,
// so that no archive changes the library while a test looks at its files.
before(() => siteFixture().hold(["x.com"]));

const quietSettings = { petEnabled: false, trayEnabled: false, hotkeyEnabled: false };

const dataFolder = (home) => join(home.dataHome, "com.tolvereen.tessary.desktop");
const lockFile = (home) => join(dataFolder(home), "instance.lock");
const itemsFile = (home) => join(home.library, "items.json");

// The processes holding a flock on the file, read from /proc/locks (which, unlike trying the lock,
// never competes with the program for it).
function lockHolders(file) {
  let st;
  try {
    st = statSync(file);
  } catch {
    return [];
  }
  const major = Number((BigInt(st.dev) >> 8n) & 0xfffn);
  const minor = Number((BigInt(st.dev) & 0xffn) | ((BigInt(st.dev) >> 12n) & 0xfff00n));
  const holders = [];
  for (const line of readFileSync("/proc/locks", "utf8").split("\n")) {
    // "1: FLOCK  ADVISORY  WRITE 4242 00:2d:12345 0 EOF"; waiters read "1: -> FLOCK ..." and hold nothing.
    const f = line.trim().split(/\s+/);
    if (f[1] !== "FLOCK") continue;
    const [maj, min, ino] = f[5].split(":");
    if (parseInt(maj, 16) === major && parseInt(min, 16) === minor && Number(ino) === st.ino) {
      holders.push(Number(f[4]));
    }
  }
  return holders;
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

// Ends a process that the test started by its id: SIGTERM, then SIGKILL when it is still there.
async function endPid(pid) {
  if (!alive(pid)) return;
  try {
    process.kill(pid, "SIGTERM");
  } catch {}
  try {
    await waitFor(() => !alive(pid), { timeout: 15000, what: `process ${pid} to end` });
  } catch {
    try {
      process.kill(pid, "SIGKILL");
    } catch {}
    await waitFor(() => !alive(pid), { timeout: 15000, what: `process ${pid} to be killed` }).catch(() => {});
  }
}

// Starts the program directly, without WebDriver and without a session bus. A `dbus-launch` that
// fails stands in for the real one, so that nothing starts a bus on the X display for the program
// (and outlives it); no accessibility bridge either, for the same reason.
function startWithoutBus(home) {
  if (!process.env.TESSARY_BINARY) throw new Error("TESSARY_BINARY is not set");
  if (!process.env.DISPLAY) throw new Error("the end-to-end tests need an X display (scripts/test.sh starts Xvfb)");
  const bin = join(home.home, "bin");
  const runtime = join(home.home, "runtime");
  mkdirSync(bin, { recursive: true });
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  // Written once per home, and whole before it takes its name: a process of an earlier start may
  // still be executing it, and a file being executed cannot be opened for writing (ETXTBSY).
  const launcher = join(bin, "dbus-launch");
  if (!existsSync(launcher)) {
    writeFileSync(`${launcher}.new`, "#!/bin/sh\nexit 1\n", { mode: 0o755 });
    renameSync(`${launcher}.new`, launcher);
  }
  const env = {
    ...programEnv(home),
    XDG_RUNTIME_DIR: runtime,
    NO_AT_BRIDGE: "1",
    PATH: `${bin}:${process.env.PATH ?? "/usr/bin:/bin"}`,
  };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const child = spawn(process.env.TESSARY_BINARY, [], { env, cwd: home.home, stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  child.stdout.resume();
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return {
    pid: child.pid,
    exited,
    stderr: () => stderr,
    ended: () => child.exitCode !== null || child.signalCode !== null,
  };
}

async function stop(run) {
  if (run.ended()) return;
  await endPid(run.pid);
  await Promise.race([run.exited, sleep(15000)]);
}

async function ended(run, timeout = 30000) {
  return Promise.race([
    run.exited,
    sleep(timeout).then(() => {
      throw new Error(`the program did not end within ${timeout / 1000} s; stderr: ${run.stderr()}`);
    }),
  ]);
}

async function holdsLock(home, run) {
  await waitFor(() => run.ended() || lockHolders(lockFile(home)).includes(run.pid), {
    timeout: 30000,
    what: "the program to take the instance lock",
  });
  assert.equal(run.ended(), false, `the program ended at start: ${run.stderr()}`);
}

// Ends a program started through WebDriver: its window is closed, the session ends, and whatever
// still holds the instance lock of its data folder (the program itself) is stopped.
async function endSession(home, session) {
  if (!session) return;
  await session.cmd("DELETE", "/window").catch(() => {});
  await session.stop();
  await waitFor(() => exitCode(home) !== null, { timeout: 15000, what: "the program to exit" }).catch(() => {});
  for (const pid of lockHolders(lockFile(home))) await endPid(pid);
}


// The "<stem>.unreadable-YYYYmmdd-HHMMSS<ext>" files in the folder, with the local time each names.
function keptAside(folder, stem, ext) {
  const pattern = new RegExp(`^${stem}\\.unreadable-(\\d{4})(\\d{2})(\\d{2})-(\\d{2})(\\d{2})(\\d{2})\\${ext}$`);
  return readdirSync(folder).flatMap((name) => {
    const m = name.match(pattern);
    if (!m) return [];
    const [y, mo, d, h, mi, s] = m.slice(1).map(Number);
    return [{ name, at: new Date(y, mo - 1, d, h, mi, s).getTime() }];
  });
}

function assertStampedAround(kept, from, to) {
  // Whole seconds, local time: from the second the test began to the second it looked.
  assert.ok(
    kept.at >= Math.floor(from / 1000) * 1000 && kept.at <= to,
    `${kept.name} names a time outside the run (${new Date(from).toISOString()} – ${new Date(to).toISOString()})`,
  );
}

// --- One instance per data folder -----------------------------------------------------------------

test("without a session bus a second start on the same data folder is refused with code 1", { timeout: 60000 }, async (t) => {
  const home = makeHome({ settings: quietSettings });
  const runs = [];
  t.after(async () => {
    for (const run of runs) await stop(run);
  });

  const first = startWithoutBus(home);
  runs.push(first);
  await holdsLock(home, first);

  const second = startWithoutBus(home);
  runs.push(second);
  const end = await ended(second);
  assert.deepEqual(end, { code: 1, signal: null }, second.stderr());
  assert.ok(
    second.stderr().split("\n").includes(`Tessary is already running with the data folder ${dataFolder(home)}`),
    `stderr of the second start: ${JSON.stringify(second.stderr())}`,
  );

  // The first one is untouched: still running, still the only holder of the lock.
  assert.equal(first.ended(), false, first.stderr());
  assert.deepEqual(lockHolders(lockFile(home)), [first.pid]);

  // Once it has ended the lock is free, and the next start takes it.
  await stop(first);
  assert.deepEqual(lockHolders(lockFile(home)), []);
  const third = startWithoutBus(home);
  runs.push(third);
  await holdsLock(home, third);
  assert.deepEqual(lockHolders(lockFile(home)), [third.pid]);
});

test("after an instance is killed the next start takes the lock again", { timeout: 60000 }, async (t) => {
  const home = makeHome({ settings: quietSettings });
  const runs = [];
  t.after(async () => {
    for (const run of runs) await stop(run);
  });

  const first = startWithoutBus(home);
  runs.push(first);
  await holdsLock(home, first);
  process.kill(first.pid, "SIGKILL");
  assert.deepEqual(await ended(first), { code: null, signal: "SIGKILL" });
  assert.ok(existsSync(lockFile(home)), "the lock file stays behind");

  const next = startWithoutBus(home);
  runs.push(next);
  await holdsLock(home, next);
  // And it is the running one now: a further start is refused.
  const refused = startWithoutBus(home);
  runs.push(refused);
  assert.equal((await ended(refused)).code, 1, refused.stderr());
  assert.equal(next.ended(), false, next.stderr());
});

// --- A full disk ----------------------------------------------------------------------------------

// Writes zeros into `file` until the file system has no room left.
function fillUp(file) {
  const fd = openSync(file, "w");
  try {
    for (const size of [1 << 16, 4096, 1]) {
      const chunk = Buffer.alloc(size);
      for (;;) {
        try {
          if (writeSync(fd, chunk) < size) break;
        } catch (e) {
          if (e.code === "ENOSPC") break;
          throw e;
        }
      }
    }
  } finally {
    closeSync(fd);
  }
}

const listed = (items) => items.map((i) => ({ id: i.id, title: i.title }));

test("on a full disk a refused save never takes effect", { timeout: 90000 }, async (t) => {
  if (process.getuid?.() !== 0) {
    t.skip("mounting a small tmpfs for the library needs root");
    return;
  }
  const home = makeHome();
  try {
    execFileSync("mount", ["-t", "tmpfs", "-o", "size=2m,mode=0755", "tmpfs", home.library], { stdio: "pipe" });
  } catch (e) {
    t.skip(`mount -t tmpfs is not possible here: ${String(e.stderr || e.message).trim()}`);
    return;
  }
  let session;
  t.after(async () => {
    await endSession(home, session);
    let unmounted = false;
    for (let i = 0; i < 20 && !unmounted; i++) {
      try {
        execFileSync("umount", [home.library], { stdio: "pipe" });
        unmounted = true;
      } catch {
        await sleep(250);
      }
    }
    if (!unmounted) execFileSync("umount", ["-l", home.library], { stdio: "pipe" });
  });
  // The settings go onto the tmpfs, which hides what was in the folder before.
  writeFileSync(join(home.library, "settings.json"), JSON.stringify(quietSettings, null, 2));

  session = await Session.open({ home });
  const first = await session.invoke("capture", { text: "https://x.com/a/status/1" });
  assert.ok(first.ok, first.error);
  const saved = readFileSync(itemsFile(home));
  const savedItems = JSON.parse(saved.toString("utf8"));
  assert.deepEqual(savedItems.map((i) => i.id), [first.value]);
  const title = savedItems[0].title;

  const filler = join(home.library, "filler");
  fillUp(filler);
  assert.equal(statfsSync(home.library).bavail, 0, "the library's file system is full");

  const refused = /^无法保存收藏：\S/;
  const update = await session.invoke("update_item", { id: first.value, patch: { title: "不该留下的标题" } });
  assert.equal(update.ok, false, "update_item on a full disk");
  assert.match(update.error, refused);
  const capture = await session.invoke("capture", { text: "https://x.com/b/status/2" });
  assert.equal(capture.ok, false, "capture on a full disk");
  assert.match(capture.error, refused);
  const del = await session.invoke("delete_item", { id: first.value });
  assert.equal(del.ok, false, "delete_item on a full disk");
  assert.match(del.error, refused);

  assert.ok(readFileSync(itemsFile(home)).equals(saved), "items.json is byte for byte as it was");
  const list = await session.invoke("list_items");
  assert.ok(list.ok, list.error);
  assert.deepEqual(listed(list.value), listed(savedItems));
  assert.deepEqual(readdirSync(home.library).filter((n) => n.endsWith(".tmp")), []);

  // With room again the library goes on from what was saved, and none of the refused changes
  // comes back with the next save.
  unlinkSync(filler);
  const second = await session.invoke("capture", { text: "https://x.com/b/status/2" });
  assert.ok(second.ok, second.error);
  const now = JSON.parse(readFileSync(itemsFile(home), "utf8"));
  assert.deepEqual(now.map((i) => i.id).sort(), [first.value, second.value].sort());
  assert.equal(now.find((i) => i.id === first.value).title, title);
  assert.equal(now.find((i) => i.id === second.value).url, "https://x.com/b/status/2");
  const after = await session.invoke("list_items");
  assert.ok(after.ok, after.error);
  assert.deepEqual(
    listed(after.value).sort((a, b) => a.id.localeCompare(b.id)),
    listed(now).sort((a, b) => a.id.localeCompare(b.id)),
  );
  assert.deepEqual(readdirSync(home.library).filter((n) => n.endsWith(".tmp")), []);
});

// --- Unreadable library files ---------------------------------------------------------------------

// The toasts the page has shown so far, kept by a watcher that each call puts on the page when it
// has none (in the session's storage, which a reload of the page keeps). A toast lasts 2.4 s, less
// than a start of the page can take on a busy machine, so it is watched from the moment the page
// exists rather than looked for once the page is ready.
async function toastsShown(session) {
  const r = await session.run(`
    const kept = () => JSON.parse(sessionStorage.getItem("__toasts") ?? "[]");
    if (!window.__toastWatch) {
      window.__toastWatch = true;
      const look = () => {
        const text = document.querySelector(".toast")?.textContent;
        const toasts = kept();
        if (text && toasts.at(-1) !== text) sessionStorage.setItem("__toasts", JSON.stringify([...toasts, text]));
      };
      new MutationObserver(look).observe(document, { subtree: true, childList: true, characterData: true });
      look();
    }
    return kept();`);
  return r.ok ? r.value : [];
}

// Waits for the start-up notice about <name>.json and checks that it names the one copy kept aside,
// stamped during the run and holding the broken bytes. Gives that copy. Call it on a session just
// started: the start-up notice goes to the main page's first "notice" listener, the app shell's,
// which shows it as a toast (in English: the language follows the system, English here).
async function expectKeptAsideAndAnnounced(session, home, name, broken, began) {
  const [shown] = await waitFor(async () => {
    const toasts = await toastsShown(session);
    return toasts.length > 0 && toasts;
  }, { timeout: 60000, interval: 50, what: `the notice about ${name}.json` });
  await session.mainPage();
  const kept = keptAside(home.library, name, ".json");
  assert.equal(kept.length, 1, `set aside: ${readdirSync(home.library)}`);
  assertStampedAround(kept[0], began, Date.now());
  assert.equal(shown, `Couldn't read ${name}.json; the original was kept as ${kept[0].name}`);
  assert.equal(readFileSync(join(home.library, kept[0].name), "utf8"), broken);
  return kept[0];
}

test("an unreadable items.json is set aside, announced once the page listens, and never overwritten", { timeout: 120000 }, async (t) => {
  const began = Date.now();
  const home = makeHome({ settings: quietSettings });
  let session;
  t.after(async () => {
    await endSession(home, session);
  });
  const broken = '[{"broken":';
  writeFileSync(itemsFile(home), broken);

  session = await Session.start({ home });
  const kept = await expectKeptAsideAndAnnounced(session, home, "items", broken, began);
  assert.equal(existsSync(itemsFile(home)), false, "items.json is gone until the first save");

  const list = await session.invoke("list_items");
  assert.ok(list.ok, list.error);
  assert.deepEqual(list.value, []);

  // The first save writes a new items.json and leaves the kept copy as it is.
  const captured = await session.invoke("capture", { text: "https://x.com/c/status/3" });
  assert.ok(captured.ok, captured.error);
  assert.deepEqual(JSON.parse(readFileSync(itemsFile(home), "utf8")).map((i) => i.id), [captured.value]);
  assert.equal(readFileSync(join(home.library, kept.name), "utf8"), broken);
  assert.deepEqual(keptAside(home.library, "items", ".json").map((k) => k.name), [kept.name]);
});

test("an unreadable settings.json is set aside and announced, and the defaults stand in", { timeout: 120000 }, async (t) => {
  const began = Date.now();
  const home = makeHome();
  let session;
  t.after(async () => {
    await endSession(home, session);
  });
  const broken = '{"language": 5}';
  writeFileSync(join(home.library, "settings.json"), broken);

  session = await Session.start({ home });
  const kept = await expectKeptAsideAndAnnounced(session, home, "settings", broken, began);

  const settings = await session.invoke("get_settings");
  assert.ok(settings.ok, settings.error);
  assert.equal(typeof settings.value.language, "string");

  // A save writes a readable settings.json beside the kept copy.
  const saved = await session.invoke("save_settings", { settings: { ...settings.value, ...quietSettings } });
  assert.ok(saved.ok, saved.error);
  const onDisk = JSON.parse(readFileSync(join(home.library, "settings.json"), "utf8"));
  assert.equal(onDisk.petEnabled, false);
  assert.equal(onDisk.language, settings.value.language);
  assert.equal(readFileSync(join(home.library, kept.name), "utf8"), broken);
});
