// A small W3C WebDriver client for the end-to-end tests: starts WebKitWebDriver, which launches the
// real program in automation mode, and drives its main window.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, chmodSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

// The homes made in this process, removed when it exits: a benchmark's home holds a copy of a
// library of a hundred thousand items, and runs outside the test command (whose temporary folder
// goes as a whole) would otherwise leave them all behind.
const homes = [];
process.on("exit", () => {
  for (const home of homes) {
    try {
      rmSync(home, { recursive: true, force: true });
    } catch {
      // A test that took away a folder's rights leaves it to the test command's own clean-up.
    }
  }
});

// A fresh home for one run of the program: its data folder, and a launcher that records the
// program's exit code.
export function makeHome({ settings } = {}) {
  const home = mkdtempSync(join(tmpdir(), "tessary-e2e-"));
  homes.push(home);
  const dataHome = join(home, "data");
  const library = join(dataHome, "com.tolvereen.tessary.desktop", "Library");
  mkdirSync(library, { recursive: true });
  if (settings) writeFileSync(join(library, "settings.json"), JSON.stringify(settings, null, 2));
  const exitFile = join(home, "exit-code");
  const launcher = join(home, "launch.sh");
  writeFileSync(
    launcher,
    `#!/bin/sh\n"${process.env.TESSARY_BINARY}" "$@"\necho $? > "${exitFile}"\n`,
  );
  chmodSync(launcher, 0o755);
  return { home, dataHome, library, exitFile, launcher };
}

// The environment the program runs in for one home: its own home, data, cache and config folders,
// and no compositing (which saves memory under Xvfb).
export function programEnv(home) {
  return {
    ...process.env,
    HOME: home.home,
    XDG_DATA_HOME: home.dataHome,
    XDG_CACHE_HOME: join(home.home, "cache"),
    XDG_CONFIG_HOME: join(home.home, "config"),
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
  };
}

export async function waitFor(check, { timeout = 20000, interval = 100, what = "condition" } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      last = await check();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await sleep(interval);
  }
  throw new Error(`timed out waiting for ${what}: ${last}`);
}

// Starts WebKitWebDriver with `args` and makes a session with `createSession(base)`. A driver left
// running keeps the suite's process alive, so one whose session cannot be made is ended.
async function driverSession(home, { args, env }, createSession) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, ...args], { env, stdio: ["ignore", "pipe", "pipe"] });
  let driverLog = "";
  driver.stdout.on("data", (d) => (driverLog += d));
  driver.stderr.on("data", (d) => (driverLog += d));
  const base = `http://127.0.0.1:${port}`;
  let created;
  try {
    await waitFor(() => fetch(`${base}/status`).then((r) => r.ok), { what: "WebKitWebDriver" });
    created = await createSession(base);
  } catch (e) {
    driver.kill();
    throw new Error(`${e.message}\n${driverLog}`);
  }
  const s = new Session(base, created.sessionId, driver, home);
  s.log = () => driverLog;
  return s;
}

export class Session {
  // `env` adds to or replaces variables of the program's environment.
  static async start({ home, args = [], env: extra = {} }) {
    if (!process.env.DISPLAY) throw new Error("the end-to-end tests need an X display (scripts/test.sh starts Xvfb)");
    return driverSession(home, { args: [], env: { ...programEnv(home), ...extra } }, (base) =>
      request(base, "POST", "/session", {
        capabilities: {
          alwaysMatch: {
            "webkitgtk:browserOptions": { binary: home.launcher, args: ["--automation", ...args] },
          },
        },
      }),
    );
  }

  // Drives a program that runs already (startProgram): WebKitWebDriver connects to its automation
  // server at `target` ("127.0.0.1:port") and leaves the program running when the session ends.
  static async attach({ home, target }) {
    const s = await driverSession(home, { args: [`--target=${target}`], env: programEnv(home) }, (base) =>
      // The program's automation server may not listen yet.
      waitFor(() => request(base, "POST", "/session", { capabilities: { alwaysMatch: {} } }), {
        what: "a session on the running program",
      }),
    );
    await s.ready();
    return s;
  }

  // Waits until the main page has loaded and applied its first settings (the page then marks the
  // html element with data-ready). A start of WebKit on a busy machine takes well over 20 s.
  async mainPage() {
    await waitFor(
      async () =>
        (await this.run(`return document.readyState === "complete" && document.documentElement.dataset.ready === "1";`)).value,
      { timeout: 60000, what: "the main page" },
    );
  }

  // Starts the program and waits until its main page has loaded and applied its first settings.
  static async open({ home, args = [], env = {} }) {
    const session = await Session.start({ home, args, env });
    await session.ready();
    return session;
  }

  // mainPage(), ending the session when the page does not come, so that nothing is left running.
  async ready() {
    try {
      await this.mainPage();
    } catch (e) {
      await this.stop();
      throw e;
    }
  }

  constructor(base, id, driver, home) {
    this.base = base;
    this.id = id;
    this.driver = driver;
    this.home = home;
  }

  cmd(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  // Runs an async script in the page: `body` is the text of an async function body that receives
  // the arguments as `args`.
  async run(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (args) => { ${body} })(Array.from(arguments).slice(0, -1))
        .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && error.message !== undefined ? error.message : error) }));`;
    const r = await this.cmd("POST", "/execute/async", { script, args });
    return r;
  }

  // The URL of the page-side command module that the page itself loaded.
  async moduleUrl() {
    const r = await this.run(
      `return [...document.querySelectorAll("script[src], link[rel=modulepreload]")].map((e) => e.src || e.href).find((n) => /\\/assets\\/event-[^/]*\\.js$/.test(n));`,
    );
    if (!r.ok || !r.value) throw new Error("command module not loaded");
    return r.value;
  }

  // The URL of a shared page chunk ("event", "i18n") that the page itself loaded.
  async chunkUrl(name) {
    const r = await this.run(
      `return [...document.querySelectorAll("script[src], link[rel=modulepreload]")].map((e) => e.src || e.href).find((n) => n.includes("/assets/" + args[0] + "-") && n.endsWith(".js"));`,
      name,
    );
    if (!r.ok || !r.value) throw new Error(`chunk ${name} not loaded`);
    return r.value;
  }

  // A text as the page shows it in its UI language: the page's own dictionary module translates it.
  async translated(text) {
    const r = await this.run(`return (await import(args[0])).translate_text(args[1]);`, await this.chunkUrl("i18n"), text);
    if (!r.ok) throw new Error(`translating: ${r.error}`);
    return r.value;
  }

  // Presses keys with modifiers held, through WebDriver's input actions: `keys` are key values
  // ("1", ","), `modifiers` WebDriver's key codes (Control "\uE009", Shift "\uE008").
  async press(keys, modifiers = []) {
    const actions = [
      ...modifiers.map((value) => ({ type: "keyDown", value })),
      ...keys.flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]),
      ...modifiers.reverse().map((value) => ({ type: "keyUp", value })),
    ];
    await this.cmd("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
    await this.cmd("DELETE", "/actions");
  }

  // Invokes a command through the page-side command module.
  async invoke(command, args = {}) {
    return this.run(`return await (await import(args[0])).invoke(args[1], args[2]);`, await this.moduleUrl(), command, args);
  }

  // Subscribes the page to an event and keeps what arrives in window.__seen[event].
  async record(event) {
    const r = await this.run(
      `const m = await import(args[0]);
       window.__seen ??= {};
       window.__seen[args[1]] = [];
       await m.listen(args[1], (e) => window.__seen[args[1]].push(e.payload));
       return true;`,
      await this.moduleUrl(),
      event,
    );
    if (!r.ok) throw new Error(`listening to ${event}: ${r.error}`);
  }

  // The payloads of the recorded event that have arrived so far.
  async seen(event) {
    return (await this.run(`return (window.__seen ?? {})[args[0]] ?? [];`, event)).value;
  }

  async stop() {
    try {
      await request(this.base, "DELETE", `/session/${this.id}`);
    } catch {}
    this.driver.kill();
  }
}

async function request(base, method, path, body) {
  const r = await fetch(base + path, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await r.json();
  if (!r.ok) throw new Error(`${method} ${path}: ${r.status} ${JSON.stringify(json.value)}`);
  return json.value;
}

// Starts the program in automation mode by itself, its automation server on a free loopback port;
// Session.attach drives it. Sessions may end (a page process that dies ends its session) while the
// program runs on.
export async function startProgram({ home, args = [] }) {
  const port = await freePort();
  const target = `127.0.0.1:${port}`;
  const env = { ...programEnv(home), WEBKIT_INSPECTOR_SERVER: target };
  const child = spawn(home.launcher, ["--automation", ...args], { env, stdio: ["ignore", "pipe", "pipe"] });
  let log = "";
  child.stdout.on("data", (d) => (log += d));
  child.stderr.on("data", (d) => (log += d));
  return { child, target, log: () => log };
}

export function exitCode(home) {
  return existsSync(home.exitFile) ? Number(readFileSync(home.exitFile, "utf8").trim()) : null;
}
