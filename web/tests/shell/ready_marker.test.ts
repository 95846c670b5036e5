import { afterEach, describe, expect, it } from "vitest";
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
});
