// WebDAV sync in the real program, two devices (two data folders, one after the other) through one
// Apache server: device A set up through the settings page, a capture and a manual sync publish its
// manifest and media; device B takes A's items with their media; Apache killed in the middle of an
// upload loses nothing, and the next pass after a restart completes it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash, randomBytes, randomUUID } from "node:crypto";
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { isDeepStrictEqual } from "node:util";
import { Session, makeHome, waitFor, exitCode } from "./webdriver.mjs";
import { storedItem } from "./library-fixture.mjs";
import { apacheDav, relay } from "./webdav-fixture.mjs";

const CONTROL = "\uE009";
const user = "kit";
const password = "e2e dav pw";
const settings = { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "off", language: "zh-Hans" };

let dav;
let front;
let address;
let homeA;
let session;

// A's picture item, written into its library before the first start.
const pictureId = randomUUID();
const picture = randomBytes(300 * 1024);
const capturedText = "同步到另一台设备的一段文字";
let capturedId;

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");
const readJson = (home, name) => JSON.parse(readFileSync(join(home.library, name), "utf8"));
// The working folders of sync passes left in a library.
const stagingFolders = (home) => readdirSync(home.library).filter((n) => n.startsWith(".sync-staging-"));
const accountKey = () => `${address.replace(/\/+$/, "")}\n${user}`;
const ownState = (home) => readJson(home, "sync-state.json").accounts[accountKey()];

// Adds a ready item with one media file to the library of a program that is not running.
function addMediaItem(home, id, file, bytes, kind, fields) {
  mkdirSync(join(home.library, "media", id), { recursive: true });
  writeFileSync(join(home.library, "media", id, file), bytes);
  let items = [];
  try {
    items = readJson(home, "items.json");
  } catch {}
  items.push(storedItem(id, { assets: [{ kind, file: `media/${id}/${file}` }], ...fields }));
  writeFileSync(join(home.library, "items.json"), JSON.stringify(items, null, 2));
}

async function value(body, ...args) {
  const r = await session.run(body, ...args);
  assert.ok(r.ok, r.error);
  return r.value;
}

// Quits the program (through WebDriver when the page cannot be reached) and waits for its end.
async function quit(home) {
  await session.invoke("quit_app").catch(() => {});
  await waitFor(() => exitCode(home) !== null, { timeout: 15000, what: "the program to exit" }).catch(() => {});
  await session.stop();
  session = undefined;
  await waitFor(() => exitCode(home) !== null, { timeout: 30000, what: "the program to exit" });
}

// Finds settings rows by title and types into React fields.
async function installHelpers() {
  await value(`
    const rowOf = (title) => [...document.querySelectorAll(".settings .row")].find(
      (r) => r.querySelector(":scope > .row-text > .row-title")?.textContent === title);
    window.__ui = {
      row: rowOf,
      type(field, text) {
        const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), "value").set;
        setter.call(field, text);
        field.dispatchEvent(new Event("input", { bubbles: true }));
      },
      button(text) {
        return [...document.querySelectorAll(".settings button")].find((b) => b.textContent.trim() === text);
      },
    };
    return true;`);
}

async function typeInto(css, text) {
  await value(`window.__ui.type(document.querySelector(args[0]), ${JSON.stringify(text)}); return true;`, css);
}

// Clicks the button once it is enabled. The check and the click run in one script: the page may
// disable the button between two scripts (立即同步 while a status read shows an automatic pass
// running), and a click on a disabled button does nothing.
async function click(text) {
  await waitFor(
    () => value(`const b = window.__ui.button(args[0]); if (b === undefined || b.disabled) return false; b.click(); return true;`, text),
    { what: `the button ${text}` },
  );
}

// What the sync page and the program showed, for a failure's message: the sync-status events the
// page heard, the page's status and outcome texts, and the end of the output of WebKitWebDriver,
// which started the program.
async function whatTheSyncPageSaw() {
  const seen = await session.seen("sync-status").catch((e) => `(unread: ${e.message})`);
  const page = await session
    .run(
      `const row = window.__ui.row("同步状态");
       return { status: row?.querySelector(".row-desc")?.textContent ?? null,
                button: window.__ui.button("立即同步")?.disabled ?? null,
                outcome: document.querySelector(".sync-page .working")?.textContent ?? null };`,
    )
    .then((r) => (r.ok ? r.value : r.error))
    .catch((e) => `(unread: ${e.message})`);
  return [
    `sync-status events: ${JSON.stringify(seen)}`,
    `page: ${JSON.stringify(page)}`,
    `WebKitWebDriver output, with the program's (end):\n${session.log().slice(-4000)}`,
  ].join("\n");
}

// Milliseconds of an RFC 3339 time, its fraction cut to three digits.
const millis = (time) => Date.parse(time.replace(/(\.\d{3})\d*/, "$1"));
const rfc3339 = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00$/;

before(async () => {
  dav = await apacheDav({ user, password });
  // The program talks to Apache through a relay that can hold an upload part way.
  front = await relay(dav.port);
  address = `http://127.0.0.1:${front.port}/dav/`;
  homeA = makeHome({ settings });
  addMediaItem(homeA, pictureId, "a.png", picture, "image", { title: "带图片的收藏" });
});

after(async () => {
  if (session) await session.stop();
  await front?.close();
  await dav?.stop();
});

// Runs `body` on a program started for `home`, then quits that program whatever the outcome; the
// first failure is the test's.
async function withProgram(home, body) {
  rmSync(home.exitFile, { force: true });
  session = await Session.start({ home });
  let failure = null;
  try {
    await session.mainPage();
    await body();
  } catch (e) {
    failure = e;
  }
  try {
    await quit(home);
  } catch (e) {
    failure ??= e;
  }
  if (failure) throw failure;
}

test("device A: set up on the settings page, a capture and 立即同步 publish its manifest and media", { timeout: 90000 }, () =>
  withProgram(homeA, async () => {
    await installHelpers();
    await session.press([","], [CONTROL]);
    await waitFor(() => value(`return document.querySelector(".settings-layout") !== null;`), { what: "the settings page" });
    await value(
      `[...document.querySelectorAll(".settings-nav-item")].find((n) => n.textContent === "收藏同步").click(); return true;`,
    );
    await waitFor(() => value(`return document.querySelector(".settings-title")?.textContent === "收藏同步";`), {
      what: "the sync section",
    });

    await typeInto(".settings .webdav-endpoint-control input", address);
    await value(`window.__ui.type(window.__ui.row("用户名").querySelector("input"), ${JSON.stringify(user)}); return true;`);
    await typeInto(".settings input[type=password]", password);
    await click("保存并测试连接");
    const tested = await waitFor(
      () => value(`const r = document.querySelector(".webdav-test-result"); return r && [r.className, r.textContent];`),
      { what: "the connection test", timeout: 30000 },
    );
    assert.deepEqual(tested, ["webdav-test-result success", "WebDAV 连接成功。"]);
    await waitFor(() => readJson(homeA, "settings.json").webdavAddress === address, { what: "the saved address" });

    await waitFor(() => value(`return window.__ui.row("自动同步收藏").querySelector(".switch").disabled === false;`), {
      what: "the sync switch",
    });
    await value(`window.__ui.row("自动同步收藏").querySelector(".switch").click(); return true;`);
    await waitFor(() => readJson(homeA, "settings.json").webdavSyncEnabled === true, { what: "sync switched on" });
    assert.equal(readJson(homeA, "settings.json").webdavUsername, user);

    await session.record("sync-status");
    const captured = await session.invoke("capture_shortcut", { text: capturedText });
    assert.ok(captured.ok, captured.error);
    capturedId = captured.value;

    await click("立即同步");
    // The page shows the outcome of its pass, success or failure, once sync_now has answered.
    const outcome = await waitFor(
      () => value(`return document.querySelector(".sync-page .working")?.textContent ?? null;`),
      { what: "the outcome of 立即同步", timeout: 60000 },
    ).catch(async (e) => assert.fail(`${e.message}\n${await whatTheSyncPageSaw()}`));
    assert.equal(outcome, "同步完成", await whatTheSyncPageSaw());

    // The reply of sync_now is the status after its own pass, as get_sync_status has it; the page
    // reads it in the program's key order.
    const synced = await session.run(
      `return JSON.stringify(await (await import(args[0])).invoke("sync_now"));`,
      await session.moduleUrl(),
    );
    assert.ok(synced.ok, synced.error);
    synced.value = JSON.parse(synced.value);
    assert.equal(synced.value.running, false);
    assert.equal(synced.value.error, null);
    assert.match(synced.value.lastSuccess, rfc3339);
    assert.deepEqual(Object.keys(synced.value), ["running", "lastSuccess", "error"]);
    const status = await session.invoke("get_sync_status");
    assert.ok(status.ok, status.error);
    assert.ok(millis(status.value.lastSuccess) >= millis(synced.value.lastSuccess));

    // The page heard each pass start and end, the end of this one with the reply's status.
    const events = await waitFor(
      async () => {
        const seen = await session.seen("sync-status");
        return seen.some((e) => isDeepStrictEqual(e, synced.value)) && seen;
      },
      { what: "the status of the pass" },
    );
    const end = events.findIndex((e) => isDeepStrictEqual(e, synced.value));
    assert.ok(end > 0);
    assert.deepEqual(events[end - 1], { running: true, lastSuccess: events[end - 1].lastSuccess, error: null });
    // The pass of 立即同步 ended before it.
    assert.ok(events.slice(0, end - 1).some((e) => !e.running && e.error === null && e.lastSuccess !== null));

    // On the server: A's manifest with both items, and the picture under its media revision.
    const state = ownState(homeA);
    assert.deepEqual(await dav.list("TessarySync/v1/devices/"), [`${state.device}.json`]);
    const reply = await dav.request("GET", `TessarySync/v1/devices/${state.device}.json`);
    assert.equal(reply.status, 200);
    const manifest = await reply.json();
    assert.equal(manifest.version, 1);
    const records = Object.fromEntries(manifest.records.map((r) => [r.id, r]));
    assert.deepEqual(Object.keys(records).sort(), [capturedId, pictureId].sort());
    assert.equal(records[capturedId].item.text, capturedText);
    assert.deepEqual(records[capturedId].files, {});
    assert.deepEqual(records[pictureId].files, { [`media/${pictureId}/a.png`]: picture.length });
    for (const id of [capturedId, pictureId]) {
      assert.equal(state.entries[id].media_dirty, false);
      assert.deepEqual(state.entries[id].record, records[id]);
    }
    const object = await dav.request("GET", `TessarySync/v1/objects/${records[pictureId].mediaRevision}/a.png`);
    assert.equal(object.status, 200);
    assert.equal(sha256(Buffer.from(await object.arrayBuffer())), sha256(picture));
  }));

test("device B, set to the same server, takes A's items and media", { timeout: 90000 }, () => {
  const homeB = makeHome({ settings: { ...settings, webdavSyncEnabled: true, webdavAddress: address, webdavUsername: user } });
  // The password is the one A stored in this session's Secret Service.
  return withProgram(homeB, async () => {
    const synced = await session.invoke("sync_now");
    assert.ok(synced.ok, synced.error);
    assert.equal(synced.value.error, null);

    const listed = await session.invoke("list_items");
    assert.ok(listed.ok, listed.error);
    const byId = Object.fromEntries(listed.value.map((i) => [i.id, i]));
    assert.deepEqual(Object.keys(byId).sort(), [capturedId, pictureId].sort());
    assert.equal(byId[capturedId].text, capturedText);
    assert.equal(byId[pictureId].title, "带图片的收藏");
    assert.deepEqual(byId[pictureId].assets.map((a) => a.file), [`media/${pictureId}/a.png`]);
    assert.equal(sha256(readFileSync(join(homeB.library, "media", pictureId, "a.png"))), sha256(picture));
    assert.deepEqual(stagingFolders(homeB), []);

    // B published its own manifest beside A's.
    assert.equal((await dav.list("TessarySync/v1/devices/")).length, 2);
  });
});

test("Apache killed in the middle of an upload loses nothing; the next pass completes it", { timeout: 150000 }, () => {
  // A large file joins A's library while A is not running; its first pass at start-up uploads it.
  const clipId = randomUUID();
  const clip = randomBytes(48 * 1024 * 1024);
  addMediaItem(homeA, clipId, "clip.mp4", clip, "video", { title: "大视频" });
  const held = front.hold("/clip.mp4 HTTP/1.1", 4 * 1024 * 1024);
  return withProgram(homeA, async () => {
    let timer;
    const late = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error("no upload of clip.mp4")), 60000)));
    await Promise.race([held, late]).finally(() => clearTimeout(timer));
    await dav.kill();

    const failed = await waitFor(
      async () => {
        const s = (await session.invoke("get_sync_status")).value;
        return !s.running && s.error !== null && s;
      },
      { timeout: 60000, what: "the failed pass" },
    );
    assert.ok(!failed.error.startsWith("WebDAV 同步失败：HTTP"), failed.error);
    // A manual pass against the stopped server fails too, with its text kept in the status, and
    // the page is told to read the library again.
    await session.record("library-changed");
    const refused = await session.invoke("sync_now");
    assert.equal(refused.ok, false);
    assert.equal((await session.invoke("get_sync_status")).value.error, refused.error);
    await waitFor(async () => (await session.seen("library-changed")).length > 0, { what: "library-changed" });

    // Nothing lost: the items, the media and the dirty entry wait for the next pass.
    const kept = Object.fromEntries(readJson(homeA, "items.json").map((i) => [i.id, i]));
    assert.deepEqual(Object.keys(kept).sort(), [capturedId, pictureId, clipId].sort());
    assert.equal(sha256(readFileSync(join(homeA.library, "media", clipId, "clip.mp4"))), sha256(clip));
    assert.equal(ownState(homeA).entries[clipId].media_dirty, true);
    assert.deepEqual(stagingFolders(homeA), []);

    await dav.start();
    const synced = await session.invoke("sync_now");
    assert.ok(synced.ok, synced.error);
    assert.equal(synced.value.error, null);
    const entry = ownState(homeA).entries[clipId];
    assert.equal(entry.media_dirty, false);
    const object = await dav.request("GET", `TessarySync/v1/objects/${entry.record.mediaRevision}/clip.mp4`);
    assert.equal(object.status, 200);
    assert.equal(sha256(Buffer.from(await object.arrayBuffer())), sha256(clip));
    assert.deepEqual(stagingFolders(homeA), []);
  });
});

