import { act, createElement } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { Item } from "../../main/api/library_types";
import type { ChipId } from "../../main/views/item_filters";
import { LibraryView, type LibraryViewProps } from "../../main/views/LibraryView";
import { settle } from "../foundations/render_hook";
import { press, mount_shell } from "../shell/mount_shell";
import { asset, library_view_props, make_item } from "./fixtures";
import { render, texts } from "./render";

const photo = make_item("photo", { title: "海边", assets: [asset("image", "1.jpg")], favorite: true });
const live = make_item("live", { title: "山", assets: [asset("live", "1.jpg")], collection: "读书" });
const failed = make_item("failed", { title: "海港", status: "failed" });
const library = [photo, live, failed];

describe("LibraryView", () => {
  let view: ReturnType<typeof render> | undefined;
  afterEach(() => {
    view?.unmount();
    view = undefined;
  });

  const show = (props: Partial<LibraryViewProps>) => {
    const all = library_view_props(library, props);
    if (view) view.rerender(createElement(LibraryView, all));
    else view = render(createElement(LibraryView, all));
    return all;
  };
  const chips = () =>
    [...view!.container.querySelectorAll(".chip")].map(
      (chip) => `${chip.firstChild!.textContent}${chip.classList.contains("on") ? "*" : ""} ${chip.querySelector("span")!.textContent}`,
    );
  const cards = () => [...view!.container.querySelectorAll(".card")].map((c) => c.getAttribute("data-id"));

  it.each([
    ["", "all", ["全部* 3", "图片 1", "实况 1", "失败 1"], ["photo", "live", "failed"]],
    ["海", "all", ["全部* 2", "图片 1", "实况 0", "失败 1"], ["photo", "failed"]],
    ["海", "image", ["全部 2", "图片* 1", "实况 0", "失败 1"], ["photo"]],
    ["山", "failed", ["全部 1", "图片 0", "实况 1"], []],
  ] as const)("query %j with chip %s", (query, filter, expected_chips, expected_cards) => {
    show({ query, filter: filter as ChipId });
    expect(chips()).toEqual(expected_chips);
    expect(cards()).toEqual(expected_cards);
    if (expected_cards.length === 0)
      expect(texts(view!.container, ".empty-state h2")).toEqual(["没有找到匹配的收藏"]);
  });

  it("shows the favourites' own empty state when nothing is starred", () => {
    show({ items: [], favoritesOnly: true });
    expect(texts(view!.container, ".empty-state h2")).toEqual(["还没有星标收藏"]);
  });

  it("shows folders in the folder presentation and opens one", () => {
    const props = show({ presentation: "folders" });
    expect(view!.container.querySelector(".chips")).toBeNull();
    expect(texts(view!.container, ".folder-name")).toEqual(["收件箱", "读书"]);
    expect(texts(view!.container, ".folder-count")).toEqual(["2 条", "1 条"]);
    act(() => (view!.container.querySelectorAll(".folder-card")[1] as HTMLElement).click());
    expect(props.onOpenFolder).toHaveBeenCalledWith("读书");
  });

  it("steps through the shown list in the viewer and closes it when the item leaves", () => {
    const props = show({ selected: "photo", query: "海" });
    const viewer = () => view!.container.querySelector(".viewer");
    const key = (name: string) =>
      act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: name })));
    expect(viewer()?.getAttribute("data-id")).toBe("photo");
    key("ArrowUp");
    expect(props.onSelect).not.toHaveBeenCalled();
    key("ArrowDown");
    expect(props.onSelect).toHaveBeenCalledWith("failed");
    show({ selected: "photo", allItems: [live, failed], items: [live, failed] });
    expect(viewer()).toBeNull();
  });

  it("opens the item menu at the pointer on a right click", () => {
    show({});
    const card = view!.container.querySelector('.card[data-id="live"]') as HTMLElement;
    act(() => {
      card.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, clientX: 12, clientY: 34 }));
    });
    const menu = document.body.querySelector(".menu.context") as HTMLElement;
    expect(menu.style.left).toBe("12px");
    expect(texts(menu, "button")).toContain("移动到文件夹");
  });
});

describe("the views in the shell", () => {
  let shell: ReturnType<typeof mount_shell> | undefined;
  afterEach(() => {
    shell?.unmount();
    shell = undefined;
  });

  it("shows an empty home page", async () => {
    shell = mount_shell();
    await settle();
    const c = shell.container;
    expect(texts(c, ".stat-value")).toEqual(["0", "0", "0", "0", "0", "0"]);
    expect(c.querySelectorAll(".bar")).toHaveLength(0);
    expect(texts(c, ".panel-empty")).toEqual(["还没有收藏", "粘贴链接开始采集"]);
  });

  it("opens a recent item in the viewer on the Notes page", async () => {
    shell = mount_shell({ items: library as Item[] });
    await settle();
    const c = shell.container;
    expect(texts(c, ".recent-row .name")).toEqual(["海边", "山", "海港"]);
    act(() => (c.querySelectorAll(".recent-row")[1] as HTMLElement).click());
    expect(shell.heading()).toBe("全部笔记");
    expect(c.querySelector(".viewer")?.getAttribute("data-id")).toBe("live");
    // The chip is kept across the Notes and Favourites pages.
    act(() => (c.querySelectorAll(".chip")[1] as HTMLElement).click());
    press("3", { ctrlKey: true });
    expect(texts(c, ".chip.on")[0]).toMatch(/^图片/);
    expect(c.querySelectorAll(".card")).toHaveLength(1);
  });
});
