import { act, createElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Item } from "../../main/api/library_types";
import { ItemContextMenu, type MenuTarget } from "../../main/item_menu/ItemContextMenu";
import { menu_position } from "../../main/item_menu/menu_entries";
import { installFakeShell } from "../fake-shell";
import { settle } from "../foundations/render_hook";
import { make_item } from "../views/fixtures";
import { render, texts } from "../views/render";

describe("menu_position", () => {
  it.each([
    ["room to spare", [100, 80], [100, 80]],
    ["near the right and bottom edges", [990, 650], [1000 - 200 - 8, 660 - 240 - 8]],
    ["past the top left corner", [-5, 3], [8, 8]],
  ])("%s", (_, [x, y], [left, top]) => {
    expect(menu_position(x, y, 200, 240, 1000, 660)).toEqual({ left, top });
  });

  it("sits at (8, 8) in a window smaller than the menu", () => {
    expect(menu_position(50, 50, 200, 240, 150, 100)).toEqual({ left: 8, top: 8 });
  });
});

describe("ItemContextMenu", () => {
  let shell: ReturnType<typeof installFakeShell>;
  let view: ReturnType<typeof render> | undefined;
  let onClose: ReturnType<typeof vi.fn>;
  let onOpen: ReturnType<typeof vi.fn>;
  let onToast: ReturnType<typeof vi.fn>;

  beforeEach(() => {
    shell = installFakeShell();
    onClose = vi.fn();
    onOpen = vi.fn();
    onToast = vi.fn();
  });
  afterEach(() => {
    view?.unmount();
    view = undefined;
  });

  const open = (item: Item, folders = ["收件箱", "读书"]) => {
    const props = (target: MenuTarget) => ({ target, folders, onClose, onOpen, onToast });
    view = render(createElement(ItemContextMenu, props({ x: 40, y: 50, item })));
    return {
      rerender: (next: Item) =>
        view!.rerender(createElement(ItemContextMenu, props({ x: 40, y: 50, item: next }))),
    };
  };
  const menu = () => document.body.querySelector(".menu.context") as HTMLElement;
  const labels = () => texts(menu(), "button");
  const choose = async (label: string) => {
    const button = [...menu().querySelectorAll("button")].find((b) => b.textContent === label);
    act(() => button!.click());
    await settle();
  };
  const commands = () =>
    shell.calls.filter((call) => !call.cmd.startsWith("plugin:event")).map((c) => [c.cmd, c.args]);

  it("lists the entries an item has, in the body of the document", () => {
    open(make_item("a", { favorite: true }));
    expect(menu().parentElement).toBe(document.body);
    expect(labels()).toEqual(["打开", "移动到文件夹", "取消星标", "打开原文", "复制链接", "删除"]);
    view!.unmount();
    open(make_item("b", { url: "" }));
    expect(labels()).toEqual(["打开", "移动到文件夹", "星标", "删除"]);
  });

  it("acts on the item as it was when the menu opened", async () => {
    const { rerender } = open(make_item("a", { favorite: false }));
    rerender(make_item("a", { favorite: true }));
    await choose("星标");
    expect(onClose).toHaveBeenCalled();
    expect(commands()).toEqual([["update_item", { id: "a", patch: { favorite: true } }]]);
    expect(onToast).not.toHaveBeenCalled();
  });

  it("moves through the folder list, marking the current folder", async () => {
    open(make_item("a", { collection: "读书" }));
    await choose("移动到文件夹");
    expect(onClose).not.toHaveBeenCalled();
    expect(labels()).toEqual(["返回", "收件箱", "✓ 读书"]);
    await choose("返回");
    expect(labels()[0]).toBe("打开");
    await choose("移动到文件夹");
    await choose("✓ 读书");
    expect(commands()).toEqual([["update_item", { id: "a", patch: { collection: "读书" } }]]);
    expect(onToast).toHaveBeenCalledWith("已移动到文件夹");
  });

  it.each([
    ["confirmed", true, [["delete_item", { id: "a" }]], ["已删除"]],
    ["cancelled", false, [], []],
  ])("deletes only when %s", async (_, confirmed, expected, toasts) => {
    shell.answers.set("plugin:dialog|message", { value: confirmed });
    open(make_item("a"));
    await choose("删除");
    const [dialog, ...rest] = commands();
    expect(dialog).toEqual([
      "plugin:dialog|message",
      expect.objectContaining({
        message: "删除后无法恢复。",
        title: "删除这条收藏？",
        kind: "warning",
        okLabel: "删除",
        cancelLabel: "取消",
      }),
    ]);
    expect(rest).toEqual(expected);
    expect(onToast.mock.calls.map((call) => call[0])).toEqual(toasts);
  });

  it("shows a failed command's error and copies the link", async () => {
    shell.answers.set("update_item", { error: "找不到这条收藏" });
    open(make_item("a"));
    await choose("星标");
    expect(onToast).toHaveBeenLastCalledWith("找不到这条收藏");
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    view!.unmount();
    open(make_item("b"));
    await choose("复制链接");
    expect(writeText).toHaveBeenCalledWith("https://www.xiaohongshu.com/explore/b");
    expect(onToast).toHaveBeenLastCalledWith("已复制链接");
  });

  it.each([
    ["a press outside", () => document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })), 1],
    ["a press inside", () => menu().dispatchEvent(new MouseEvent("mousedown", { bubbles: true })), 0],
    ["Escape", () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })), 1],
    ["another key", () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" })), 0],
    ["losing focus", () => window.dispatchEvent(new Event("blur")), 1],
    ["a resize", () => window.dispatchEvent(new Event("resize")), 1],
  ])("%s closes it %i time(s)", (_, happen, times) => {
    open(make_item("a"));
    act(() => void happen());
    expect(onClose).toHaveBeenCalledTimes(times);
  });
});
