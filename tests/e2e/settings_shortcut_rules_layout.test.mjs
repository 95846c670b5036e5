// The settings page in the real program, in English: the shortcut recorder fed real key presses,
// a shortcut another X client holds, a rule file imported through the GTK file chooser and
// deleted again, and the page's layout in WebKitGTK at two window widths.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor } from "./webdriver.mjs";
import { ALT, CONTROL, SHIFT, answerConfirmation, chooseFile, settingsPage } from "./settings-fixture.mjs";

let home;
let session;
let page;

const settingsFile = () => JSON.parse(readFileSync(join(home.library, "settings.json"), "utf8"));
const en = (text) => session.translated(text);

// Holds Control+Alt+K on the root window as another X client, until it is killed.
const grabber = `
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XKeysymToKeycode.restype = ctypes.c_ubyte
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("no X display")
code = x.XKeysymToKeycode(display, x.XStringToKeysym(b"k"))
control_mask, mod1_mask, grab_mode_async = 4, 8, 1
x.XGrabKey(display, code, control_mask | mod1_mask, x.XDefaultRootWindow(display), 1, grab_mode_async, grab_mode_async)
x.XSync(display, 0)
print("grabbed", flush=True)
time.sleep(600)
`;

function holdKey() {
  const child = spawn("python3", ["-c", grabber], { stdio: ["ignore", "pipe", "pipe"] });
  let out = "";
  let err = "";
  child.stdout.on("data", (d) => (out += d));
  child.stderr.on("data", (d) => (err += d));
  const ready = waitFor(() => out.includes("grabbed") || (child.exitCode !== null && Promise.reject(new Error(err))), {
    what: "the key grab of another X client",
  });
  return { child, ready };
}

const recorder = () => page.value(`return document.querySelector(".settings .btn.hotkey")?.textContent ?? null;`);

// Starts recording: the recorder takes the keyboard focus and the click.
async function startRecording() {
  await page.value(
    `const b = document.querySelector(".settings .btn.hotkey");
     b.focus();
     b.click();
     return true;`,
  );
  await waitFor(() => page.value(`return document.querySelector(".settings .btn.hotkey.recording") !== null;`), {
    what: "the recorder recording",
  });
}

before(async () => {
  home = makeHome({
    settings: {
      petEnabled: false,
      trayEnabled: false,
      hotkeyEnabled: true,
      hotkey: "Alt+F5",
      clipboardMode: "off",
      language: "en",
    },
  });
  session = await Session.open({ home });
  page = settingsPage(session);
  await page.open();
});

after(async () => {
  if (session) await session.stop();
});

test("real key presses record Control+Shift+S, stored and shown", { timeout: 60000 }, async () => {
  await page.section(await en("快捷使用"));
  assert.equal(await recorder(), "Alt + F5");
  await startRecording();
  assert.equal(await recorder(), await en("请按下快捷键…"));
  // Control alone records nothing; the recorder goes on recording.
  await session.press([], [CONTROL]);
  assert.equal(await recorder(), await en("请按下快捷键…"));
  await session.press(["s"], [CONTROL, SHIFT]);
  await waitFor(() => settingsFile().hotkey === "CommandOrControl+Shift+S", { what: "the shortcut in settings.json" });
  await waitFor(async () => (await recorder()) === "Ctrl + Shift + S", { what: "the shortcut on the page" });
  assert.equal(await page.toast(), null);
});

test("a shortcut held by another X client gives the translated toast and stays stored", { timeout: 60000 }, async () => {
  const held = holdKey();
  try {
    await held.ready;
    await startRecording();
    await session.press(["k"], [CONTROL, ALT]);
    // The back end's cause follows the translated text.
    const refused = (await en("快捷键不可用（可能已被其他应用占用）：{e}")).replace("{e}", "");
    assert.equal(refused, "That shortcut can't be used (another app may own it): ");
    await waitFor(async () => (await page.toast())?.startsWith(refused) ?? false, {
      what: "the toast on the refused shortcut",
    });
    assert.equal(settingsFile().hotkey, "CommandOrControl+Alt+K");
    await waitFor(async () => (await recorder()) === "Ctrl + Alt + K", { what: "the refused shortcut shown" });
    const got = await session.invoke("get_settings");
    assert.ok(got.ok, got.error);
    assert.equal(got.value.hotkey, "CommandOrControl+Alt+K");
  } finally {
    held.child.kill();
  }
});

const ruleTitles = () =>
  page.value(`return [...document.querySelectorAll(".settings .rule")].map((r) =>
    r.querySelector(".row-title").textContent + " | " + r.querySelector(".row-desc").textContent);`);

test("a rule file picked in the GTK file chooser is listed, then deleted", { timeout: 120000 }, async () => {
  const file = join(home.home, "e2e-rule.json");
  writeFileSync(file, JSON.stringify({ id: "e2e-site", hosts: ["e2e.example"], titleSelectors: ["h1"] }));
  await page.section(await en("解析规则"));
  await waitFor(async () => (await ruleTitles()).length === 5, { what: "the built-in rules" });

  const [row, button] = [await en("从文件导入"), await en("选择文件")];
  await chooseFile(() => page.clickInRow(row, button), file);
  await page.waitForToast(await en("已导入 1 个平台规则，后续采集立即生效。"));
  await waitFor(async () => (await ruleTitles()).length === 6, { what: "the imported rule" });
  const imported = `e2e-site | ${await en("版本 12")} · ${await en("已导入")}`;
  assert.equal((await ruleTitles())[0], imported);

  // Open the rule, then delete it after the native confirmation.
  await page.value(`document.querySelector(".settings .rule .row.choice").click(); return true;`);
  await waitFor(
    () =>
      page.value(
        `return [...document.querySelectorAll(".settings .rule-detail .row-desc")].map((d) => d.textContent).join(" / ");`,
      ),
    { what: "the rule's details" },
  );
  const details = await page.value(
    `return [...document.querySelectorAll(".settings .rule-detail .row-desc")].map((d) => d.textContent);`,
  );
  assert.deepEqual(details, [`${await en("平台 ID")}：e2e-site`, `${await en("匹配域名")}：e2e.example`]);
  const remove = await en("删除导入规则");
  await page.value(
    `[...document.querySelectorAll(".settings .rule-detail button")].find((b) => b.textContent === args[0]).click();
     return true;`,
    remove,
  );
  await answerConfirmation(await en("删除导入规则？"), true);
  await waitFor(async () => (await ruleTitles()).length === 5, { what: "the rule removed" });
  assert.ok(!(await ruleTitles()).includes(imported));
  const rules = await session.invoke("list_rules");
  assert.ok(rules.ok, rules.error);
  assert.deepEqual(
    rules.value.map((r) => r.id),
    ["x", "instagram", "xiaohongshu", "wechat", "weibo"],
  );
});

// Boxes of the page's elements, by selector, in viewport pixels.
const box = (css) =>
  page.value(
    `const e = document.querySelector(args[0]);
     if (!e) return null;
     const r = e.getBoundingClientRect();
     return { left: r.left, top: r.top, width: r.width, height: r.height };`,
    css,
  );

test("the navigation and wide inputs narrow at 1080 px and below", { timeout: 60000 }, async () => {
  await page.section(await en("智能翻译"));
  const wide = `.settings .row .row-control > .input.wide`;
  for (const [width, nav, input] of [
    [1100, 196, 300],
    [1000, 168, 220],
    [1100, 196, 300],
  ]) {
    await page.setWindow(width, 700);
    await page.painted();
    assert.equal((await box(".settings-nav")).width, nav, `navigation at ${width} px`);
    assert.equal((await box(wide)).width, input, `wide input at ${width} px`);
  }
});

test("a long WebDAV address does not widen its row", { timeout: 60000 }, async () => {
  await page.setWindow(1000, 660);
  await page.section(await en("收藏同步"));
  const row = `.settings .row:has(.webdav-address-control)`;
  const before = await box(row);
  const control = await box(".settings .webdav-address-control");
  assert.ok(control.width <= 440, `the address control is ${control.width} px wide`);
  const address = `dav.example.com/${"a-very-long-folder-name/".repeat(20)}`;
  await page.value(
    `const field = document.querySelector(".settings .webdav-endpoint-control input");
     const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     setter.call(field, args[0]);
     field.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
    address,
  );
  await page.painted();
  assert.equal(await page.value(`return document.querySelector(".settings .webdav-endpoint-control input").value;`), address);
  assert.deepEqual(await box(row), before);
  assert.deepEqual(await box(".settings .webdav-address-control"), control);
  assert.equal(
    await page.value(`const s = document.querySelector(".settings"); return s.scrollWidth <= s.clientWidth;`),
    true,
    "the section column does not scroll sideways",
  );
});

test("a long section scrolls in its column while the navigation stays", { timeout: 60000 }, async () => {
  await page.setWindow(1000, 660);
  await page.section(await en("通用"));
  const sizes = await page.value(`const s = document.querySelector(".settings"); return [s.scrollHeight, s.clientHeight];`);
  assert.ok(sizes[0] > sizes[1], `the general section (${sizes[0]} px) is taller than its column (${sizes[1]} px)`);
  const nav = await box(".settings-nav");
  const heading = await box(".settings-title");
  const content = await page.value(`return document.querySelector(".content").scrollTop;`);
  await page.value(`document.querySelector(".settings").scrollTop = 400; return true;`);
  await page.painted();
  assert.equal(await page.value(`return document.querySelector(".settings").scrollTop;`), 400);
  assert.deepEqual(await box(".settings-nav"), nav);
  assert.equal((await box(".settings-title")).top, heading.top - 400);
  assert.equal(await page.value(`return document.querySelector(".content").scrollTop;`), content);
  // The navigation fits inside the window.
  assert.ok(nav.top >= 0 && nav.top + nav.height <= 660, `navigation at ${nav.top}+${nav.height}`);
});

test("in the smallest window every row keeps room for its title and its control inside", { timeout: 90000 }, async () => {
  await page.setWindow(820, 560);
  for (const title of ["通用", "快捷使用", "智能翻译", "收藏同步", "数据与存储", "高级设置"]) {
    await page.section(await en(title));
    await page.painted();
    const squeezed = await page.value(
      `return [...document.querySelectorAll(".settings .row")].flatMap((row) => {
         const r = row.getBoundingClientRect();
         const text = row.querySelector(":scope > .row-text")?.getBoundingClientRect();
         const control = row.querySelector(":scope > .row-control")?.getBoundingClientRect();
         const name = row.querySelector(".row-title")?.textContent ?? row.className;
         const faults = [];
         if (text && text.width < 80) faults.push(name + ": title " + text.width + " px wide");
         if (control && (control.left < r.left || control.right > r.right + 0.5))
           faults.push(name + ": control outside its row");
         return faults;
       });`,
    );
    assert.deepEqual(squeezed, [], `in ${title}`);
  }
  await page.section(await en("收藏同步"));
  const address = await box(".settings .webdav-endpoint-control input");
  assert.ok(address.width >= 120, `the address input is ${address.width} px wide`);
});
