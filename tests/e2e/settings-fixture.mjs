// Driving the settings page of the real program through WebDriver: scripts in the page, sections
// by their place in the navigation or their title, toasts, the window size, and the native GTK
// dialogs (answered with xdotool).
import { execFileSync, spawnSync } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";
import { waitFor } from "./webdriver.mjs";

export const CONTROL = "\uE009";
export const SHIFT = "\uE008";
export const ALT = "\uE00A";

export function settingsPage(session) {
  // The value of an async script in the page; a script that throws fails the caller.
  const value = async (body, ...args) => {
    const r = await session.run(body, ...args);
    if (!r.ok) throw new Error(r.error);
    return r.value;
  };

  // Control+"," as real key presses, then the page's layout.
  const open = async () => {
    await session.press([","], [CONTROL]);
    await waitFor(() => value(`return document.querySelector(".settings-layout") !== null;`), {
      what: "the settings page",
    });
  };

  const title = () => value(`return document.querySelector(".settings-title")?.textContent ?? null;`);

  // Shows a section by its title in the UI language, or by its place in the navigation.
  const section = async (which) => {
    const shown = await value(
      `const items = [...document.querySelectorAll(".settings-nav-item")];
       const b = typeof args[0] === "number" ? items[args[0]] : items.find((n) => n.textContent === args[0]);
       if (!b) return null;
       b.click();
       return b.textContent;`,
      which,
    );
    if (shown === null) throw new Error(`no section ${which}`);
    await waitFor(async () => (await title()) === shown, { what: `the section ${shown}` });
    return shown;
  };

  const sectionCount = () => value(`return document.querySelectorAll(".settings-nav-item").length;`);

  const toast = () => value(`return document.querySelector(".toast")?.textContent ?? null;`);

  const waitForToast = (expected, options = {}) =>
    waitFor(async () => (await toast()) === expected, { what: `the toast ${expected}`, ...options });

  // A row of the section column by its title.
  const rowSelector = `[...document.querySelectorAll(".settings .row")].find(
    (r) => r.querySelector(":scope > .row-text > .row-title")?.textContent === args[0])`;

  // Clicks the button labelled `text` inside the row titled `rowTitle`.
  const clickInRow = (rowTitle, text) =>
    value(
      `const row = ${rowSelector};
       if (!row) throw new Error("no row " + args[0]);
       const b = [...row.querySelectorAll("button")].find((n) => n.textContent.trim() === args[1]);
       if (!b) throw new Error("no button " + args[1]);
       if (b.disabled) throw new Error("disabled: " + args[1]);
       b.click();
       return true;`,
      rowTitle,
      text,
    );

  // Resizes the window until the page's viewport has the size asked for.
  const setWindow = async (width, height) => {
    await session.cmd("POST", "/window/rect", { width, height });
    await waitFor(() => value(`return innerWidth === args[0] && innerHeight === args[1];`, width, height), {
      what: `a ${width}×${height} viewport`,
    });
  };

  // Two animation frames: what the page changed has been painted.
  const painted = () =>
    value(`await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;`);

  return { value, open, title, section, sectionCount, toast, waitForToast, clickInRow, setWindow, painted };
}

// The X window whose title matches `name` (a regular expression, as xdotool takes it).
export function windowNamed(name, what = name) {
  return waitFor(
    () => execFileSync("xdotool", ["search", "--name", name], { encoding: "utf8" }).trim().split("\n")[0],
    { what },
  );
}

function geometry(window) {
  const text = execFileSync("xdotool", ["getwindowgeometry", "--shell", window], { encoding: "utf8" });
  return Object.fromEntries(
    text
      .trim()
      .split("\n")
      .map((line) => line.split("=")),
  );
}

// Answers the native confirmation titled `title`: its rightmost (OK) button, or Escape.
export async function answerConfirmation(title, confirm) {
  const window = await windowNamed(title, `the confirmation ${title}`);
  const g = geometry(window);
  execFileSync("xdotool", ["windowfocus", "--sync", window]);
  if (confirm) {
    const x = Number(g.X) + Number(g.WIDTH) - 40;
    const y = Number(g.Y) + Number(g.HEIGHT) - 24;
    execFileSync("xdotool", ["mousemove", "--sync", String(x), String(y), "click", "1"]);
  } else {
    execFileSync("xdotool", ["key", "Escape"]);
  }
}

// The visible top-level X windows.
function visibleWindows() {
  const r = spawnSync("xdotool", ["search", "--onlyvisible", "--class", "."], { encoding: "utf8" });
  return new Set(r.stdout.trim().split("\n").filter(Boolean));
}

// Runs `opens`, which opens a GTK file chooser, and picks `path` in it: Control+L opens the
// chooser's location field, the path goes in, and Enter accepts it; again while the chooser is
// still open (it takes keys only once it has drawn its file list). Returns the chooser's title.
export async function chooseFile(opens, path) {
  const before = visibleWindows();
  await opens();
  const window = await waitFor(() => [...visibleWindows()].find((w) => !before.has(w)), { what: "the file chooser" });
  const name = execFileSync("xdotool", ["getwindowname", window], { encoding: "utf8" }).trim();
  for (let attempt = 0; attempt < 5 && visibleWindows().has(window); attempt++) {
    await sleep(500 + attempt * 500);
    execFileSync("xdotool", ["windowfocus", "--sync", window]);
    execFileSync("xdotool", ["key", "--clearmodifiers", "ctrl+l"]);
    await sleep(200);
    execFileSync("xdotool", ["key", "--clearmodifiers", "ctrl+a"]);
    execFileSync("xdotool", ["type", "--delay", "10", path]);
    await sleep(200);
    execFileSync("xdotool", ["key", "Return"]);
    await waitFor(() => !visibleWindows().has(window), { timeout: 3000, what: "the file chooser to close" }).catch(
      () => {},
    );
  }
  if (visibleWindows().has(window)) throw new Error(`the file chooser "${name}" did not take ${path}`);
  return name;
}
