// A WebDAV server for the end-to-end suites: Apache httpd with mod_dav on a loopback port (as nobody
// when the suite runs as root) that a test can kill and start again on the same port and folder,
// and a loopback relay in front of it that can hold an upload part way through.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, chmodSync, rmSync } from "node:fs";
import { connect, createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { waitFor, freePort } from "./webdriver.mjs";

function accepts(port) {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.on("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.on("error", () => resolve(false));
  });
}

const modules = ["mpm_event", "authn_core", "authz_core", "auth_basic", "authn_file", "authz_user", "dav", "dav_fs"];

// Apache serving /dav/ with Basic authorisation for one user. `address` ends in "/dav/"; `request`
// sends an authorised request for a path below it.
export async function apacheDav({ user, password }) {
  // Run as root, the server drops to nobody, who must reach its folder: the test run's own
  // temporary folder is private, /tmp is not.
  const parent = process.getuid() === 0 ? "/tmp" : tmpdir();
  const dir = mkdtempSync(join(parent, "tessary-e2e-dav-"));
  const root = join(dir, "root");
  mkdirSync(join(root, "dav"), { recursive: true });
  mkdirSync(join(dir, "lock"));
  execFileSync("htpasswd", ["-cbB", join(dir, "passwd"), user, password], { stdio: "ignore" });
  const port = await freePort();
  const conf = [
    ...modules.map((m) => `LoadModule ${m}_module /usr/lib/apache2/modules/mod_${m}.so`),
    "ServerName 127.0.0.1",
    `Listen 127.0.0.1:${port}`,
    `PidFile ${join(dir, "httpd.pid")}`,
    `ErrorLog ${join(dir, "error.log")}`,
    `DefaultRuntimeDir ${dir}`,
    `DocumentRoot ${root}`,
    `DavLockDB ${join(dir, "lock", "DavLock")}`,
    `<Directory ${root}>`,
    "  Require all granted",
    "</Directory>",
    "<Location /dav/>",
    "  Dav On",
    "  AuthType Basic",
    "  AuthName dav",
    `  AuthUserFile ${join(dir, "passwd")}`,
    "  Require valid-user",
    "</Location>",
    "",
  ].join("\n");
  writeFileSync(join(dir, "httpd.conf"), conf);
  let command = ["/usr/sbin/apache2", "-f", join(dir, "httpd.conf"), "-DFOREGROUND"];
  if (process.getuid() === 0) {
    chmodSync(dir, 0o755);
    execFileSync("chown", ["-R", "nobody:", dir]);
    command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", ...command];
  }

  let child = null;
  const exited = () =>
    new Promise((resolve) => (child === null || child.exitCode !== null || child.signalCode !== null ? resolve() : child.on("exit", resolve)));
  // Ends the server and its workers at once (a process group of its own), or politely.
  const end = async (signal) => {
    if (!child) return;
    try {
      process.kill(-child.pid, signal);
    } catch {}
    await exited();
    child = null;
    await waitFor(async () => !(await accepts(port)), { what: "Apache to stop listening" });
  };
  const server = {
    dir,
    port,
    address: `http://127.0.0.1:${port}/dav/`,
    async start() {
      child = spawn(command[0], command.slice(1), { stdio: "ignore", detached: true });
      await waitFor(() => accepts(port), { what: "Apache" });
    },
    kill: () => end("SIGKILL"),
    stop: async () => {
      await end("SIGTERM");
      rmSync(dir, { recursive: true, force: true });
    },
    // An authorised request for `path` below /dav/; PROPFIND asks for Depth 1.
    request(method, path, body) {
      const headers = { authorization: `Basic ${Buffer.from(`${user}:${password}`).toString("base64")}` };
      if (method === "PROPFIND") headers.depth = "1";
      return fetch(`${server.address}${path}`, { method, headers, body });
    },
    // The names of the entries of the folder `path` (ending in "/"), from a PROPFIND reply.
    async list(path) {
      const reply = await server.request("PROPFIND", path);
      if (reply.status !== 207) throw new Error(`PROPFIND ${path}: HTTP ${reply.status}`);
      const hrefs = [...(await reply.text()).matchAll(/<D:href>([^<]*)<\/D:href>/g)].map((m) => decodeURIComponent(m[1]));
      const own = new URL(`${server.address}${path}`).pathname;
      return hrefs.filter((h) => h !== own).map((h) => h.slice(own.length).replace(/\/$/, ""));
    },
  };
  await server.start();
  return server;
}

// A loopback relay to `upstreamPort`. Once armed with a marker, the first request whose bytes carry
// it is held after `after` more bytes: the relay stops reading from the client and `held` resolves.
// While the upstream is gone, new connections are closed at once.
export async function relay(upstreamPort) {
  const sockets = new Set();
  let armed = null;
  const server = createServer((client) => {
    const upstream = connect(upstreamPort, "127.0.0.1");
    sockets.add(client);
    sockets.add(upstream);
    let seen = "";
    let counting = false;
    let passed = 0;
    client.on("data", (chunk) => {
      if (armed && !counting) {
        // The marker may straddle two reads: the tail of the last one is kept.
        const text = seen + chunk.toString("latin1");
        counting = text.includes(armed.marker);
        seen = text.slice(-armed.marker.length);
      }
      if (counting && armed) {
        passed += chunk.length;
        if (passed >= armed.after) {
          const hold = armed;
          armed = null;
          client.pause();
          upstream.write(chunk, () => hold.resolve());
          return;
        }
      }
      upstream.write(chunk);
    });
    upstream.on("data", (chunk) => client.write(chunk));
    const close = () => {
      client.destroy();
      upstream.destroy();
      sockets.delete(client);
      sockets.delete(upstream);
    };
    client.on("close", close);
    upstream.on("close", close);
    client.on("error", close);
    upstream.on("error", close);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    port,
    // Holds the next request carrying `marker` once `after` bytes from the marker on have passed.
    hold(marker, after) {
      let resolve;
      const held = new Promise((r) => (resolve = r));
      armed = { marker, after, resolve };
      return held;
    },
    close() {
      for (const s of sockets) s.destroy();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
