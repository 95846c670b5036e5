import { act, createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { set_ui_language } from "../../main/i18n/language";
import { AppShell } from "../../main/shell/AppShell";
import { installFakeShell } from "../fake-shell";
import { settle } from "../foundations/render_hook";
import { mount_shell } from "./mount_shell";

describe("the ready marker", () => {
  let view: ReturnType<typeof mount_shell> | undefined;
  afterEach(() => {
    view?.unmount();
    view = undefined;
    delete document.documentElement.dataset.ready;
  });

  it("is set once the first settings are applied, with the page in their language", async () => {
    view = mount_shell({ language: "en" });
    expect(document.documentElement.dataset.ready).toBeUndefined();
    await settle();
    expect(document.documentElement.dataset.ready).toBe("1");
    expect(view.heading()).toBe("Home");
  });

  it("stays unset while the settings cannot be read", async () => {
    view = mount_shell({ settingsError: "读取失败" });
    await settle();
    expect(document.documentElement.dataset.ready).toBeUndefined();
    expect(view.heading()).toBe("主页");
  });

  it("is set by the first drawing when the settings come with the page, in their language", async () => {
    set_ui_language("zh-Hans");
    const shell = installFakeShell();
    const settings = { language: "en", appearance: "light", skinId: "" };
    window.__TESSARY__ = { ...window.__TESSARY__!, settings };
    // No reply to get_settings: the page does not wait for it.
    shell.postMessage.mockImplementation(() => new Promise<string>(() => {}));
    const container = document.createElement("div");
    document.body.append(container);
    const root = createRoot(container);
    const acting = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    acting.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      // One drawing, and its effects, and no more.
      flushSync(() => root.render(createElement(AppShell)));
      expect(document.documentElement.dataset.ready).toBe("1");
      expect(container.querySelector("h1")?.textContent).toBe("Home");
      expect(container.querySelector(".content .insights .stat-grid")).not.toBeNull();
    } finally {
      acting.IS_REACT_ACT_ENVIRONMENT = true;
      act(() => root.unmount());
      container.remove();
      delete window.__TESSARY__!.settings;
    }
  });
});
