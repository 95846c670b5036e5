// The settings page in the real program: settings changed through the page survive a restart,
// secrets go to the real Secret Service and never come back to the page, folders, tags and rules
// are listed, the library is cleared after the native confirmation, and a failed WebDAV test keeps
// the stored password.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Session, makeHome, waitFor, exitCode } from "./webdriver.mjs";
import { storedItem } from "./library-fixture.mjs";
import { answerConfirmation } from "./settings-fixture.mjs";

const CONTROL = "\uE009";
const service = "com.tolvereen.tessary.desktop";

// Secrets that the page sends; none may come back in a reply or an event.
const secrets = {
  aiKey: "sk-e2e-settings-page",
  cookieValue: "e2e-session-7Qx",
  storedPassword: "stored-e2e-pass",
  typedPassword: "typed-e2e-pass",
};

let home;
let session;

const item = (fields) => storedItem(randomUUID(), { title: "笔记", text: "正文", sourceName: "文字", ...fields });

function writeLibrary(library) {
  const items = [
    item({ collection: "旅行", tags: ["海"] }),
    item({ collection: "旅行", tags: ["海", "山"] }),
    item({ collection: "收件箱" }),
  ];
  writeFileSync(join(library, "items.json"), JSON.stringify(items, null, 2));
  writeFileSync(
    join(library, "collections.json"),
    JSON.stringify({ folders: ["收件箱", "旅行", "空"], tags: ["海"] }, null, 2),
  );
}

const storedItems = () => JSON.parse(readFileSync(join(home.library, "items.json"), "utf8"));
const settingsFile = () => JSON.parse(readFileSync(join(home.library, "settings.json"), "utf8"));

// The stored secret as the Secret Service holds it, or null when there is none.
function lookup(account) {
  const r = spawnSync("secret-tool", ["lookup", "service", service, "account", account], { encoding: "utf8" });
  if (r.error) throw new Error(`secret-tool (libsecret-tools) is needed: ${r.error.message}`);
  return r.status === 0 ? r.stdout : null;
}

async function value(body, ...args) {
  const r = await session.run(body, ...args);
  assert.ok(r.ok, r.error);
  return r.value;
}

// Page-side helpers: finding rows and buttons by their texts, typing into React fields, and a
// record of every reply (as the text the call layer parses) and event the page receives.
async function installHelpers() {
  await value(`
    const rowOf = (title) => [...document.querySelectorAll(".settings .row")].find(
      (r) => r.querySelector(":scope > .row-text > .row-title")?.textContent === title);
    window.__ui = {
      row: rowOf,
      button(text, rowTitle) {
        const scope = rowTitle === undefined ? document.querySelector(".settings") : rowOf(rowTitle);
        if (!scope) throw new Error("no row " + rowTitle);
        const found = [...scope.querySelectorAll("button")].find((b) => b.textContent.trim() === text);
        if (!found) throw new Error("no button " + text);
        return found;
      },
      type(field, text) {
        const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), "value").set;
        setter.call(field, text);
        field.dispatchEvent(new Event("input", { bubbles: true }));
      },
    };
    if (!window.__received) {
      window.__received = [];
      // The bridge's postMessage cannot be replaced; every reply text, streamed ones too, is
      // parsed by the page's call layer with JSON.parse.
      const parse = JSON.parse;
      JSON.parse = function (text, reviver) {
        if (typeof text === "string") window.__received.push(text);
        return parse.call(this, text, reviver);
      };
      const deliver = window.__TESSARY_DELIVER__;
      window.__TESSARY_DELIVER__ = (message) => {
        window.__received.push(JSON.stringify(message));
        deliver(message);
      };
    }
    return true;`);
}

async function openSettings() {
  await session.press([","], [CONTROL]);
  await waitFor(() => value(`return document.querySelector(".settings-layout") !== null;`), { what: "the settings page" });
}

async function openSection(title) {
  const shown = await value(
    `const b = [...document.querySelectorAll(".settings-nav-item")].find((n) => n.textContent === args[0]);
     if (!b) return false;
     b.click();
     return true;`,
    title,
  );
  assert.ok(shown, `no section ${title}`);
  await waitFor(() => value(`return document.querySelector(".settings-title")?.textContent === args[0];`, title), {
    what: `the section ${title}`,
  });
}

async function clickButton(text, rowTitle) {
  await value(
    `const b = window.__ui.button(args[0], args[1] ?? undefined);
     if (b.disabled) throw new Error("disabled: " + args[0]);
     b.click();
     return true;`,
    text,
    rowTitle ?? null,
  );
}

const rowDesc = (title) =>
  value(`return window.__ui.row(args[0])?.querySelector(":scope > .row-text > .row-desc")?.textContent ?? null;`, title);

// The text goes into the script's source, not its arguments: the page parses WebDriver's
// arguments with JSON.parse, which the recorder watches for replies.
async function typeInto(css, text) {
  await value(`window.__ui.type(document.querySelector(args[0]), ${JSON.stringify(text)}); return true;`, css);
}

async function waitForToast(expected) {
  await waitFor(async () => (await value(`return document.querySelector(".toast")?.textContent ?? null;`)) === expected, {
    what: `the toast ${expected}`,
  });
}

before(async () => {
  home = makeHome({
    settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false, clipboardMode: "ask", language: "zh-Hans" },
  });
  writeLibrary(home.library);
  session = await Session.open({ home });
  await installHelpers();
  await openSettings();
});

after(async () => {
  if (session) await session.stop();
});

test("an API key is stored trimmed in the Secret Service, shown only as set, and cleared", { timeout: 90000 }, async () => {
  await openSection("智能翻译");
  const field = `.settings .secret-field input`;
  assert.deepEqual(
    await value(`const f = document.querySelector(args[0]); return [f.type, f.value, f.getAttribute("autocomplete")];`, field),
    ["password", "", "new-password"],
  );
  assert.equal(await rowDesc("API 密钥"), "未配置");
  await typeInto(field, `  ${secrets.aiKey}  `);
  await clickButton("保存", "API 密钥");
  await waitForToast("已保存到本机凭据存储");
  await waitFor(async () => (await rowDesc("API 密钥")) === "已配置", { what: "the key shown as set" });
  assert.equal(lookup("ai-key"), secrets.aiKey);
  assert.deepEqual(
    await value(`const f = document.querySelector(args[0]); return [f.value, f.placeholder];`, field),
    ["", "已保存，输入新值可替换"],
  );

  // Leaving the section and coming back shows the key as set, never its value.
  await openSection("通用");
  await openSection("智能翻译");
  await waitFor(async () => (await rowDesc("API 密钥")) === "已配置", { what: "the key shown as set again" });
  assert.equal(await value(`return document.querySelector(args[0]).value;`, field), "");

  await clickButton("清除", "API 密钥");
  await waitFor(async () => (await rowDesc("API 密钥")) === "未配置", { what: "the key cleared" });
  assert.equal(lookup("ai-key"), null);
});

test("pasted cookies are stored for their site and cleared, the text box emptied", { timeout: 60000 }, async () => {
  await openSection("高级设置");
  const boxes = await value(`return document.querySelectorAll(".settings .cookie-editor textarea").length;`);
  assert.equal(boxes, 3);
  await typeInto(".settings .cookie-editor:last-of-type textarea", `a1=e2e-a1; web_session=${secrets.cookieValue}`);
  await value(
    `const box = document.querySelectorAll(".settings .cookie-editor textarea")[2];
     [...box.closest(".cookie-editor").querySelectorAll("button")].find((b) => b.textContent === "保存 Cookies").click();
     return true;`,
  );
  await waitForToast("已保存 2 个 Cookies");
  assert.equal(lookup("xiaohongshu-cookies"), `a1=e2e-a1; web_session=${secrets.cookieValue}`);
  await waitFor(async () => (await rowDesc("小红书")) === "已保存", { what: "the cookies shown as saved" });
  assert.equal(await value(`return document.querySelectorAll(".settings .cookie-editor textarea")[2].value;`), "");

  await value(
    `const editor = document.querySelectorAll(".settings .cookie-editor")[2];
     [...editor.querySelectorAll("button")].find((b) => b.textContent === "清除已保存 Cookies").click();
     return true;`,
  );
  await waitForToast("已清除");
  await waitFor(async () => (await rowDesc("小红书")) !== "已保存", { what: "the cookies cleared" });
  assert.equal(lookup("xiaohongshu-cookies"), null);
});

test("a failed WebDAV test keeps the stored password and the typed one", { timeout: 60000 }, async () => {
  // Stored through the call layer, the value in the script's source (see typeInto).
  await value(
    `await (await import(args[0])).invoke("set_secret", { name: "webdav-password", value: ${JSON.stringify(secrets.storedPassword)} });
     return true;`,
    await session.moduleUrl(),
  );
  await openSection("收藏同步");
  const password = `.settings input[type=password]`;
  await waitFor(async () => (await rowDesc("密码")) === "已保存在本机凭据存储", { what: "the password shown as stored" });
  assert.deepEqual(
    await value(`const f = document.querySelector(args[0]); return [f.value, f.placeholder, f.getAttribute("autocomplete")];`, password),
    ["", "••••••", "new-password"],
  );
  // Nothing listens on this port: the test fails.
  await typeInto(".settings .webdav-endpoint-control input", "https://127.0.0.1:9/dav");
  await typeInto(password, secrets.typedPassword);
  await clickButton("保存并测试连接");
  await waitFor(() => value(`return document.querySelector(".webdav-test-result.error")?.textContent ?? null;`), {
    what: "the failed test",
    timeout: 60000,
  });
  assert.equal(lookup("webdav-password"), secrets.storedPassword);
  assert.equal(await value(`return document.querySelector(args[0]).value;`, password), secrets.typedPassword);
  // The address was saved as typed, with its scheme.
  await waitFor(() => settingsFile().webdavAddress === "https://127.0.0.1:9/dav", { what: "the saved address" });
});

test("no reply or event the page received holds a secret", async () => {
  const received = await value(`return window.__received;`);
  assert.ok(
    received.some((text) => /"webdav-password":\s*true/.test(text)),
    "the recorder saw the secret status",
  );
  for (const secret of Object.values(secrets)) {
    const leaked = received.filter((text) => text.includes(secret));
    assert.deepEqual(leaked, [], `a reply or event holds ${secret}`);
  }
});

test("folders and tags are listed with their counts, and a new folder appears", { timeout: 60000 }, async () => {
  await openSection("文件夹与标签");
  const listed = () =>
    value(`return [...document.querySelectorAll(".settings .row")].filter((r) => r.querySelector(".count-badge"))
      .map((r) => r.querySelector(".row-title").textContent + "=" + r.querySelector(".count-badge").textContent);`);
  await waitFor(async () => (await listed()).length === 5, { what: "the folders and tags" });
  assert.deepEqual(await listed(), ["收件箱=1", "旅行=2", "空=0", "#海=2", "#山=1"]);
  await value(
    `const input = document.querySelector(".settings input[placeholder='输入文件夹名称']");
     window.__ui.type(input, "  读书  ");
     return true;`,
  );
  await value(
    `const input = document.querySelector(".settings input[placeholder='输入文件夹名称']");
     [...input.parentElement.querySelectorAll("button")].find((b) => b.textContent === "添加").click();
     return true;`,
  );
  await waitFor(async () => (await listed()).includes("读书=0"), { what: "the new folder" });
  assert.equal(await value(`return document.querySelector(".settings input[placeholder='输入文件夹名称']").value;`), "");
});

test("the five built-in rules read version 12 and built-in", { timeout: 30000 }, async () => {
  await openSection("解析规则");
  const rules = () =>
    value(`return [...document.querySelectorAll(".settings .rule")].map((r) =>
      r.querySelector(".row-title").textContent + " | " + r.querySelector(".row-desc").textContent);`);
  await waitFor(async () => (await rules()).length === 5, { what: "the rules" });
  assert.deepEqual(await rules(), [
    "X / Twitter | 版本 12 · 内置",
    "Instagram | 版本 12 · 内置",
    "小红书 | 版本 12 · 内置",
    "微信 | 版本 12 · 内置",
    "微博 | 版本 12 · 内置",
  ]);
});

test("the library is cleared only after the native confirmation", { timeout: 90000 }, async () => {
  await openSection("数据与存储");
  await waitFor(async () => !(await value(`return window.__ui.button("清空").disabled;`)), { what: "the clear button" });
  await clickButton("清空");
  await answerConfirmation("确定清空本机资料库？", false);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(storedItems().length, 3);

  await clickButton("清空");
  await answerConfirmation("确定清空本机资料库？", true);
  await waitForToast("已清空");
  await waitFor(() => storedItems().length === 0, { what: "the emptied items.json" });
  // Folders and tags stay; with no items and no media files there is nothing left to clear.
  await waitFor(() => value(`return window.__ui.button("清空").disabled;`), { what: "the clear button disabled" });
});

test("settings changed through the page survive a restart", { timeout: 150000 }, async () => {
  await openSection("通用");
  await clickButton("深色");
  await value(
    `[...document.querySelectorAll(".settings button.choice")].find((b) => b.querySelector(".row-title").textContent === "文件夹").click();
     return true;`,
  );
  await openSection("保存方式");
  await value(
    `[...document.querySelectorAll(".settings button.choice")].find((b) => b.querySelector(".row-title").textContent === "关闭剪贴板检测").click();
     return true;`,
  );
  await openSection("快捷使用");
  await value(`window.__ui.row("全局快捷键").querySelector(".switch").click(); return true;`);
  await value(`window.__ui.row("在系统托盘显示 Tessary").querySelector(".switch").click(); return true;`);
  await openSection("通用");
  await clickButton("English");

  const wanted = {
    language: "en",
    appearance: "dark",
    presentation: "folders",
    clipboardMode: "off",
    hotkeyEnabled: true,
    trayEnabled: true,
  };
  const picked = (settings) => Object.fromEntries(Object.keys(wanted).map((key) => [key, settings[key]]));
  await waitFor(() => JSON.stringify(picked(settingsFile())) === JSON.stringify(wanted), { what: "settings.json" });

  // The same data folder, a new run.
  rmSync(home.exitFile, { force: true });
  await session.invoke("quit_app").catch(() => {});
  await waitFor(() => exitCode(home) !== null, { timeout: 30000, what: "the program to exit" });
  await session.stop();
  session = undefined;
  rmSync(home.exitFile, { force: true });

  session = await Session.open({ home });
  assert.deepEqual(picked(settingsFile()), wanted);
  const got = await session.invoke("get_settings");
  assert.ok(got.ok, got.error);
  assert.deepEqual(picked(got.value), wanted);
  assert.equal(await value(`return document.documentElement.lang;`), "en");
  assert.equal(await value(`return document.documentElement.dataset.theme;`), "dark");

  await installHelpers();
  await openSettings();
  const chosen = (rowTitle) =>
    value(`return window.__ui.row(args[0])?.querySelector(".segmented button.on")?.textContent ?? null;`, rowTitle);
  const choice = async (title) =>
    value(
      `return [...document.querySelectorAll(".settings button.choice")]
        .find((b) => b.querySelector(".row-title")?.textContent === args[0])?.classList.contains("on") ?? null;`,
      title,
    );
  const switchOn = (rowTitle) =>
    value(`return window.__ui.row(args[0])?.querySelector(".switch")?.getAttribute("aria-checked") ?? null;`, rowTitle);
  const en = (text) => session.translated(text);
  assert.equal(await chosen(await en("界面语言")), "English");
  assert.equal(await chosen(await en("主题")), await en("深色"));
  assert.equal(await choice(await en("文件夹")), true);
  await openSection(await en("保存方式"));
  assert.equal(await choice(await en("关闭剪贴板检测")), true);
  await openSection(await en("快捷使用"));
  assert.equal(await switchOn(await en("全局快捷键")), "true");
  assert.equal(await switchOn(await en("在系统托盘显示 Tessary")), "true");
});
