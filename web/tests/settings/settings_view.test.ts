import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import {
  navigation_groups,
  visible_sections,
  type SectionEntry,
} from "../../main/settings/settings_sections";
import { texts } from "../views/render";
import { mount_settings } from "./mount_settings";

let unmount: (() => void) | undefined;
afterEach(() => {
  unmount?.();
  unmount = undefined;
});

describe("navigation", () => {
  it("groups the desktop's 11 sections in 7 groups and opens on the general section", async () => {
    const page = await mount_settings();
    unmount = page.view.unmount;
    const groups = [...page.container.querySelectorAll(".settings-nav-group")].map((group) => [
      group.querySelector(".settings-nav-heading")?.textContent,
      texts(group, ".settings-nav-item"),
    ]);
    expect(groups).toEqual([
      ["个性化", ["通用", "保存方式"]],
      ["快捷使用", ["快捷使用"]],
      ["智能功能", ["智能翻译"]],
      ["内容管理", ["文件夹与标签"]],
      ["数据管理", ["导入与导出", "收藏同步", "数据与存储"]],
      ["高级", ["解析规则", "高级设置"]],
      ["关于", ["关于 Tessary"]],
    ]);
    expect(texts(page.container, ".settings-nav-item.active")).toEqual(["通用"]);
    expect(page.container.querySelector(".settings-title")?.textContent).toBe("通用");
    expect(page.container.querySelectorAll(".settings-nav-item svg")).toHaveLength(11);
  });

  it("adds the phone sections on iOS and drops quick use on a narrow phone", () => {
    const ids = (ios: boolean, narrowMobile: boolean) =>
      visible_sections({ ios, narrowMobile }).map((s) => s.id);
    expect(ids(true, false).slice(0, 5)).toEqual(["general", "saving", "quick", "widgets", "shortcuts"]);
    expect(ids(true, true)).not.toContain("quick");
    expect(ids(false, false)).toHaveLength(11);
  });

  it("starts a second group when a group name comes back after another", () => {
    const entry = (id: string, group: string) => ({ id, group }) as unknown as SectionEntry;
    const groups = navigation_groups([entry("a", "x"), entry("b", "y"), entry("c", "x")]);
    expect(groups.map((g) => [g.name, g.sections.map((s) => s.id)])).toEqual([
      ["x", ["a"]],
      ["y", ["b"]],
      ["x", ["c"]],
    ]);
  });

  it("shows a section again from its initial state", async () => {
    const page = await mount_settings();
    unmount = page.view.unmount;
    const nav = (title: string) =>
      [...page.container.querySelectorAll<HTMLButtonElement>(".settings-nav-item")].find(
        (b) => b.textContent === title,
      )!;
    act(() => nav("快捷使用").click());
    expect(page.container.querySelector(".settings-title")?.textContent).toBe("快捷使用");
    const recorder = () => page.container.querySelector<HTMLButtonElement>("button.hotkey")!;
    act(() => recorder().click());
    expect(recorder().classList.contains("recording")).toBe(true);
    act(() => nav("通用").click());
    expect(page.container.querySelector("button.hotkey")).toBeNull();
    act(() => nav("快捷使用").click());
    expect(recorder().classList.contains("recording")).toBe(false);
    expect(texts(page.container, ".settings-nav-item.active")).toEqual(["快捷使用"]);
  });
});
