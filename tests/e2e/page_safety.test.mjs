// The pages' safety on the real program: the content security policy of the page documents, a view
// that never leaves the program's own pages, secure contexts, the bound on how deeply command
// arguments nest, and a window that brings its page back when the page's process dies.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { readFileSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import { Session, makeHome, startProgram, waitFor } from "./webdriver.mjs";
import { children, programPid } from "./processes.mjs";

let home;
let session;
let server;
let origin;
const requests = [];

// A loopback site that records every request it gets: a page that reaches it was not stopped.
before(async () => {
  server = createServer((req, res) => {
    requests.push(req.url);
    res.writeHead(200, { "content-type": "text/html" });
    res.end("<!doctype html><title>elsewhere</title><p>elsewhere</p>");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  session = await Session.open({ home });
});

after(async () => {
  if (session) await session.stop();
  server?.close();
});

const kNestingError = "call refused: its arguments nest deeper than 512 levels";

// The page answers a command through the page-side module.
async function pageAnswers(driven = session) {
  const r = await driven.invoke("get_sync_status");
  return r.ok && r.value.running === false;
}

// The kernel's name of a process (cut to 15 bytes), or "" once it is gone.
function processName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

// The program's web processes: its children named WebKitWebProcess.
function webProcesses(program) {
  return children(program).filter((pid) => {
    const name = processName(pid);
    return name !== "" && "WebKitWebProcess".startsWith(name);
  });
}

test("page documents carry the policy: an inline script and an http: image are refused", { timeout: 60000 }, async () => {
  const r = await session.run(
    `window.__violations = [];
     document.addEventListener("securitypolicyviolation", (e) =>
       window.__violations.push({ directive: e.effectiveDirective, blocked: e.blockedURI }));
     window.__inlineRan = false;
     const script = document.createElement("script");
     script.textContent = "window.__inlineRan = true;";
     document.body.append(script);
     const load = (src) => new Promise((resolve) => {
       const img = new Image();
       img.onload = () => resolve("loaded");
       img.onerror = () => resolve("refused");
       img.src = src;
     });
     // One transparent pixel: data: pictures are allowed.
     const pixel = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";
     const policy = (await fetch(location.href)).headers.get("content-security-policy");
     return { remote: await load(args[0]), data: await load(pixel), inlineRan: window.__inlineRan, policy };`,
    `${origin}/picture.png`,
  );
  assert.ok(r.ok, r.error);
  assert.equal(r.value.inlineRan, false);
  assert.equal(r.value.remote, "refused");
  assert.equal(r.value.data, "loaded");
  assert.match(r.value.policy ?? "", /script-src 'self'/);
  assert.doesNotMatch(r.value.policy ?? "", /unsafe-inline/);
  const violations = await waitFor(
    async () => {
      const v = (await session.run(`return window.__violations;`)).value;
      return v.length >= 2 && v;
    },
    { what: "the policy's violation reports" },
  );
  assert.ok(violations.some((v) => v.directive === "script-src-elem" || v.directive === "script-src"), JSON.stringify(violations));
  assert.ok(violations.some((v) => v.directive === "img-src" && v.blocked.startsWith(origin)), JSON.stringify(violations));
  assert.deepEqual(requests, []);
});

// The list's worker is a script of the page build; its own fetches fall under the pages' policy,
// so an address handed to it that lies outside the policy is not read.
test("the list's worker runs under the pages' policy: a read of another loopback origin is refused", { timeout: 60000 }, async () => {
  const r = await session.run(
    `const main = document.querySelector("script[type=module][src]").src;
     const worker_path = (await (await fetch(main)).text()).match(/\\/assets\\/list_worker-[^"']*\\.js/)[0];
     const url = new URL(worker_path, location.href).href;
     const policy = (await fetch(url)).headers.get("content-security-policy");
     const worker = new Worker(url, { type: "module" });
     const answer = await new Promise((resolve) => {
       worker.onmessage = (e) => resolve(e.data);
       worker.onerror = (e) => resolve({ kind: "error", error: String(e.message) });
       worker.postMessage({ seq: 1, reply: { stream: args[0] + "/from-the-worker" } });
     });
     worker.terminate();
     return { policy, answer };`,
    origin,
  );
  assert.ok(r.ok, r.error);
  assert.equal(r.value.answer.kind, "failed", JSON.stringify(r.value.answer));
  assert.ok(!requests.includes("/from-the-worker"), `the worker reached ${origin}`);
  assert.match(r.value.policy ?? "", /connect-src 'self' tessary-asset: http:\/\/127\.0\.0\.1:\d+(;|$)/);
});

test("the page runs in a secure context", { timeout: 60000 }, async () => {
  const r = await session.run(`return isSecureContext;`);
  assert.ok(r.ok, r.error);
  assert.equal(r.value, true);
});

test("arguments nested past the bound get the nesting error and the page still answers", { timeout: 120000 }, async () => {
  const nested = async (levels) =>
    session.run(
      `let v = 1;
       for (let i = 1; i < args[1]; ++i) v = [v];
       return await (await import(args[0])).invoke("get_sync_status", { v });`,
      await session.moduleUrl(),
      levels,
    );
  const atBound = await nested(512);
  assert.ok(atBound.ok, atBound.error);
  // Building the deep values makes the engine collect garbage, which once took the bridge's
  // handler with it: the deepest call goes out several times.
  for (const levels of [513, 30000, 100000, 100000, 100000, 100000]) {
    const r = await nested(levels).catch((e) => assert.fail(`${levels} levels: ${e}\n${session.log().slice(-4000)}`));
    assert.equal(r.ok, false, `${levels} levels`);
    assert.equal(r.error, kNestingError, `${levels} levels`);
    assert.ok(await pageAnswers(), `the page answers after ${levels} levels`);
  }
});

test("location.href and window.open to a loopback URL keep the app page", { timeout: 60000 }, async () => {
  const page = (await session.run(`window.__stayed = "yes"; return location.href;`)).value;
  assert.match(page, /^tessary-app:\/\/localhost\//);
  const opened = await session.run(
    `location.href = args[0] + "/by-location";
     const popup = window.open(args[0] + "/by-open");
     window.open(args[0] + "/by-open-self", "_self");
     return popup === null;`,
    origin,
  );
  assert.ok(opened.ok, opened.error);
  // Long enough for any of the navigations to reach the loopback site had it been let through.
  await sleep(2000);
  const now = await session.run(`return { href: location.href, stayed: window.__stayed };`);
  assert.ok(now.ok, now.error);
  assert.deepEqual(now.value, { href: page, stayed: "yes" });
  assert.deepEqual(requests, []);
  assert.equal((await session.cmd("GET", "/window/handles")).length, 1);
  assert.ok(await pageAnswers());
});

test("the window reloads its page when the page's process is killed", { timeout: 120000 }, async () => {
  // A program of its own, driven through its automation server: the engine ends a WebDriver
  // session whose page process dies, and the program has to outlive that session.
  const ownHome = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  const program = await startProgram({ home: ownHome });
  const sessions = [];
  let pid;
  try {
    sessions.push(await Session.attach({ home: ownHome, target: program.target }));
    pid = await waitFor(() => programPid(program.child.pid), { what: "the program's process" });
    assert.ok((await sessions[0].run(`window.__before = true; return true;`)).ok);
    const [victim] = webProcesses(pid);
    assert.ok(victim, "a web process");
    process.kill(victim, "SIGKILL");
    await waitFor(() => processName(victim) === "", { what: "the web process to end" });

    // A new session finds the page loaded again in a new process, and answering.
    await sessions[0].stop();
    sessions.push(await Session.attach({ home: ownHome, target: program.target }));
    const r = await sessions[1].run(`return { href: location.href, before: window.__before ?? null };`);
    assert.ok(r.ok, r.error);
    assert.match(r.value.href, /^tessary-app:\/\/localhost\//);
    assert.equal(r.value.before, null, "a new page");
    assert.ok(await pageAnswers(sessions[1]));
    const now = webProcesses(pid);
    assert.ok(now.length > 0 && !now.includes(victim), JSON.stringify(now));
    assert.equal(processName(pid), "tessary");
  } finally {
    for (const s of sessions) await s.stop();
    if (pid && processName(pid) !== "") process.kill(pid, "SIGTERM");
  }
});
