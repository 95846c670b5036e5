import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { shortcut_action } from "../../main/shell/shortcuts";
import { settle } from "../foundations/render_hook";
import { item, mount_shell, press } from "./mount_shell";

describe("shortcut_action", () => {
  it.each([
    ["1", { kind: "page", page: "insights" }],
    ["2", { kind: "page", page: "library" }],
    ["3", { kind: "page", page: "favorites" }],
    ["4", { kind: "page", page: "settings" }],
    [",", { kind: "page", page: "settings" }],
    ["k", { kind: "focus-omnibox" }],
    ["K", null],
    ["5", null],
    ["0", null],
    ["s", null],
    ["Enter", null],
  ])("%s gives %j", (key, action) => {
    expect(shortcut_action(key)).toEqual(action);
  });
});

describe("keyboard on the shell", () => {
  let view: ReturnType<typeof mount_shell> | undefined;
  afterEach(() => {
    view?.unmount();
    view = undefined;
  });

  const active = () =>
    [...view!.container.querySelectorAll(".nav .nav-item.active")].map((button) =>
      button.getAttribute("data-page"),
    );

  it("switches pages with Control or Meta and the page number or comma", async () => {
    view = mount_shell();
    await settle();
    expect(active()).toEqual(["insights"]);
    for (const [key, modifiers, page, title] of [
      ["2", { ctrlKey: true }, "library", "全部笔记"],
      ["3", { metaKey: true }, "favorites", "收藏"],
      [",", { ctrlKey: true }, "settings", "设置"],
      ["1", { metaKey: true }, "insights", "主页"],
      ["4", { ctrlKey: true }, "settings", "设置"],
    ] as const) {
      expect(press(key, modifiers)).toBe(true);
      expect(active()).toEqual([page]);
      expect(view.heading()).toBe(title);
    }
  });

  it("leaves other keys alone", async () => {
    view = mount_shell();
    await settle();
    expect(press("2")).toBe(false);
    expect(press("K", { ctrlKey: true })).toBe(false);
    expect(press("s", { ctrlKey: true })).toBe(false);
    expect(active()).toEqual(["insights"]);
    // "k" is taken even without an omnibox to focus, and changes no page.
    expect(press("k", { ctrlKey: true })).toBe(true);
    expect(active()).toEqual(["insights"]);
  });

  it("keeps a folder scope across Control+2; the Notes row drops it", async () => {
    view = mount_shell({
      items: [item("a", "Work"), item("b", "Work"), item("c", "Home"), item("d", "收件箱")],
    });
    await settle();
    const folders = [...view.container.querySelectorAll(".nav-item.source")];
    expect(folders.map((b) => b.textContent)).toEqual(["Work2", "Home1", "收件箱1"]);
    act(() => (folders[1] as HTMLButtonElement).click());
    expect(view.heading()).toBe("Home");
    expect(view.count()).toBe("1 条");
    press("1", { ctrlKey: true });
    press("2", { ctrlKey: true });
    expect(view.heading()).toBe("Home");
    const notes = view.container.querySelector('[data-page="library"]') as HTMLButtonElement;
    act(() => notes.click());
    expect(view.heading()).toBe("全部笔记");
    expect(view.count()).toBe("4 条");
  });
});
