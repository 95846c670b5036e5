import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SyncSettings } from "../../main/settings/sections/SyncSettings";
import { sync_status_text } from "../../main/settings/sync/sync_status_text";
import {
  join_webdav_address,
  split_webdav_address,
  typed_webdav_address,
} from "../../main/settings/sync/webdav_address";
import { set_ui_language } from "../../main/i18n/language";
import { settle } from "../foundations/render_hook";
import { button, click, mount_section, row, type_into } from "./sections_b_mount";

const warning = "局域网 HTTP 未加密，仅用于可信网络；公网请使用 HTTPS。";
let unmount: (() => void) | undefined;

afterEach(() => {
  unmount?.();
  unmount = undefined;
  vi.useRealTimers();
  set_ui_language("zh-Hans");
});

async function mount_sync(options: Parameters<typeof mount_section>[1] = {}) {
  const view = await mount_section(SyncSettings, options);
  unmount = view.unmount;
  const address = () => view.find(".webdav-endpoint-control input") as HTMLInputElement;
  const scheme = () => view.find(".webdav-endpoint-control .segmented button.on")?.textContent;
  const password = () => row(view.container, "密码").querySelector("input") as HTMLInputElement;
  return { ...view, address, scheme, password };
}

describe("the WebDAV address", () => {
  // stored address → the switch, the field
  const stored: [string, string, string][] = [
    ["HTTP://nas.local:5005/dav", "http", "nas.local:5005/dav"],
    ["  https://dav.example.com/remote.php/dav/  ", "https", "dav.example.com/remote.php/dav/"],
    ["Https://dav.example.com", "https", "dav.example.com"],
    ["dav.example.com/dav", "https", "dav.example.com/dav"],
    ["ftp://dav.example.com", "https", "ftp://dav.example.com"],
    ["", "https", ""],
  ];
  it.each(stored)("%j shows the scheme %s and the rest %j", (address, scheme, rest) => {
    expect(split_webdav_address(address)).toEqual({ scheme, rest });
  });

  // typed or pasted value → the scheme it switches to (none), what the field keeps
  const typed: [string, string | undefined, string][] = [
    ["https://dav.example.com/x", "https", "dav.example.com/x"],
    ["HTTP://192.168.1.5/dav", "http", "192.168.1.5/dav"],
    ["dav.example.com", undefined, "dav.example.com"],
    ["http:/broken", undefined, "http:/broken"],
  ];
  it.each(typed)("typing %j", (value, scheme, rest) => {
    expect(typed_webdav_address(value)).toEqual(scheme ? { scheme, rest } : { rest });
  });

  it("is saved and tested as the scheme, :// and the trimmed rest", () => {
    expect(join_webdav_address("http", "  nas.local/dav ")).toBe("http://nas.local/dav");
  });

  it("shows a stored plain-HTTP address in capitals as HTTP with the warning", async () => {
    const view = await mount_sync({ settings: { webdavAddress: "HTTP://nas.local/dav" } });
    expect(view.scheme()).toBe("HTTP");
    expect(view.address().value).toBe("nas.local/dav");
    expect(view.find(".webdav-http-warning")?.textContent).toBe(warning);
  });

  it("shows an address without scheme as HTTPS and the whole text, without the warning", async () => {
    const view = await mount_sync({ settings: { webdavAddress: "dav.example.com/dav" } });
    expect(view.scheme()).toBe("HTTPS");
    expect(view.address().value).toBe("dav.example.com/dav");
    expect(view.find(".webdav-http-warning")).toBeNull();
  });

  it("takes the scheme of a pasted https address and keeps the rest", async () => {
    const view = await mount_sync({ settings: { webdavAddress: "http://old.local" } });
    await type_into(view.address(), "https://dav.example.com/remote.php/dav/");
    expect(view.scheme()).toBe("HTTPS");
    expect(view.address().value).toBe("dav.example.com/remote.php/dav/");
    expect(view.find(".webdav-http-warning")).toBeNull();
    expect(view.patches).toEqual([]);
  });
});

describe("the sync status line", () => {
  const success = "2026-03-01T08:00:00Z";
  // Written in the UI language (Chinese here), not in the web view's locale.
  const local = new Date(success).toLocaleString("zh-CN");
  // status → the line
  const cases: [string, Parameters<typeof sync_status_text>[0], string][] = [
    ["nothing yet", null, "尚未同步"],
    ["never synced", { running: false, lastSuccess: null, error: null }, "尚未同步"],
    ["a success", { running: false, lastSuccess: success, error: null }, `上次同步 ${local}`],
    ["running after a success", { running: true, lastSuccess: success, error: null }, "正在同步…"],
    [
      "an error beside a success, while running",
      { running: true, lastSuccess: success, error: "WebDAV 同步失败：HTTP 503" },
      "WebDAV 同步失败：HTTP 503",
    ],
  ];
  it.each(cases)("%s", (_, status, line) => {
    expect(sync_status_text(status)).toBe(line);
  });

  it("translates the error in English", () => {
    set_ui_language("en");
    const status = { running: false, lastSuccess: success, error: "WebDAV 同步失败：HTTP 503" };
    expect(sync_status_text(status)).toBe("WebDAV sync failed: HTTP 503");
  });

  it("is read at once and every two seconds until the section is left", async () => {
    // Only the poll's interval is faked; replies still settle on real timers.
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const view = await mount_sync({
      answers: { get_sync_status: { value: { running: true, lastSuccess: null, error: null } } },
    });
    expect(view.calls("get_sync_status")).toHaveLength(1);
    expect(row(view.container, "同步状态").querySelector(".row-desc")?.textContent).toBe("正在同步…");
    act(() => vi.advanceTimersByTime(4000));
    await settle();
    expect(view.calls("get_sync_status")).toHaveLength(3);
    view.unmount();
    unmount = undefined;
    vi.advanceTimersByTime(10000);
    expect(view.calls("get_sync_status")).toHaveLength(3);
  });
});

describe("the password", () => {
  const stored = { secret_status: { value: { "webdav-password": true } } };

  it("is never prefilled, and says when one is stored", async () => {
    const view = await mount_sync({ answers: stored });
    const field = view.password();
    expect(field.type).toBe("password");
    expect(field.getAttribute("autocomplete")).toBe("new-password");
    expect(field.value).toBe("");
    expect(field.placeholder).toBe("••••••");
    expect(row(view.container, "密码").querySelector(".row-desc")?.textContent).toBe(
      "已保存在本机凭据存储",
    );
  });

  it("is sent as typed with the test, emptied after a success and the status read again", async () => {
    const view = await mount_sync({
      settings: { webdavAddress: "https://dav.example.com" },
      answers: { secret_status: { value: { "webdav-password": false } } },
    });
    expect(view.password().placeholder).toBe("");
    await type_into(view.address(), " dav.example.com/dav ");
    await type_into(row(view.container, "用户名").querySelector("input")!, " me ");
    await type_into(view.password(), " secret ");
    view.shell.answers.set("secret_status", { value: { "webdav-password": true } });
    await click(button(view.container, "保存并测试连接"));

    expect(view.patches).toEqual([
      { webdavAddress: "https://dav.example.com/dav", webdavUsername: "me" },
    ]);
    expect(view.calls("test_webdav").map((c) => c.args)).toEqual([
      { address: "https://dav.example.com/dav", username: "me", password: " secret " },
    ]);
    expect(view.password().value).toBe("");
    expect(view.password().placeholder).toBe("••••••");
    expect(view.find(".webdav-test-result.success")?.textContent).toBe("WebDAV 连接成功。");
    expect(view.toasts).toEqual(["WebDAV 连接成功。"]);
    expect(view.calls("secret_status")).toHaveLength(2);
  });

  it("stays typed after a failed test, which is shown and the status not read again", async () => {
    const view = await mount_sync({
      settings: { webdavAddress: "https://dav.example.com" },
      answers: { test_webdav: { error: "WebDAV 同步失败：HTTP 401" } },
    });
    await type_into(view.password(), "wrong");
    await click(button(view.container, "保存并测试连接"));
    expect(view.password().value).toBe("wrong");
    expect(view.find(".webdav-test-result.error")?.textContent).toBe("WebDAV 同步失败：HTTP 401");
    expect(view.toasts).toEqual(["WebDAV 同步失败：HTTP 401"]);
    expect(view.calls("secret_status")).toHaveLength(1);
    // Editing the address clears the result.
    await type_into(view.address(), "dav.example.com/x");
    expect(view.find(".webdav-test-result")).toBeNull();
  });

  it("cannot be tested with a blank address", async () => {
    const view = await mount_sync({ settings: { webdavAddress: "https://  " } });
    expect(button(view.container, "保存并测试连接").disabled).toBe(true);
  });
});

describe("the sync controls", () => {
  it("turns automatic sync off on a click of the chosen provider", async () => {
    const view = await mount_sync({
      settings: { webdavAddress: "https://dav.example.com", webdavSyncEnabled: true },
    });
    await click(button(view.container, "WebDAV"));
    expect(view.patches).toEqual([{ syncProvider: "webdav", webdavSyncEnabled: false }]);
  });

  it("disables the switch without an address and the sync button while sync is off", async () => {
    const view = await mount_sync();
    expect(row(view.container, "自动同步收藏").querySelector<HTMLButtonElement>(".switch")!.disabled).toBe(true);
    expect(button(view.container, "立即同步").disabled).toBe(true);
  });

  it("stores a typed password first, then syncs and shows the result", async () => {
    const done = { running: false, lastSuccess: "2026-03-01T08:00:00Z", error: null };
    const view = await mount_sync({
      settings: { webdavAddress: "https://dav.example.com", webdavSyncEnabled: true },
      answers: { sync_now: { value: done } },
    });
    await type_into(view.password(), "typed");
    await click(button(view.container, "立即同步"));
    const order = view.shell.calls.map((c) => c.cmd).filter((c) => c === "set_secret" || c === "sync_now");
    expect(order).toEqual(["set_secret", "sync_now"]);
    expect(view.calls("set_secret")[0].args).toEqual({ name: "webdav-password", value: "typed" });
    expect(view.password().value).toBe("");
    expect(view.find(".working")?.textContent).toBe("同步完成");
  });

  it("shows a missing command in the working line and changes nothing", async () => {
    const view = await mount_sync({
      settings: { webdavAddress: "https://dav.example.com", webdavSyncEnabled: true },
      answers: { sync_now: { error: "Command sync_now not found" } },
    });
    await click(button(view.container, "立即同步"));
    expect(view.find(".working")?.textContent).toBe("Command sync_now not found");
    expect(view.patches).toEqual([]);
    expect(button(view.container, "立即同步").disabled).toBe(false);
  });
});
