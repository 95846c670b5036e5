import { act, createElement } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Item } from "../../main/api/library_types";
import { card_preview } from "../../main/views/card_preview";
import { EmptyState } from "../../main/views/EmptyState";
import { folder_order } from "../../main/views/FolderGrid";
import { ItemCard, long_press_ms } from "../../main/views/ItemCard";
import { viewer_place } from "../../main/views/viewer_slot";
import { is_xiaohongshu_url } from "../../main/views/xiaohongshu";
import { installFakeShell } from "../fake-shell";
import { settle } from "../foundations/render_hook";
import { asset, make_item } from "./fixtures";
import { render, texts } from "./render";

describe("card_preview", () => {
  it.each([
    ["no assets", [], null],
    ["videos only", [asset("video", "a.mp4"), asset("video", "b.mp4")], ["a.mp4", "video", 2]],
    ["one image", [asset("image", "a.jpg")], ["a.jpg", null, null]],
    [
      "video first, then images and a live photo",
      [asset("video", "v.mp4"), asset("image", "a.jpg"), asset("image", "b.jpg"), asset("live", "l.jpg")],
      ["a.jpg", "live", 4],
    ],
    [
      "two images and a live photo",
      [asset("image", "a.jpg"), asset("image", "b.jpg"), asset("live", "l.jpg")],
      ["a.jpg", "live", 3],
    ],
  ] as const)("%s", (_, assets, expected) => {
    const preview = card_preview({ assets: [...assets] });
    expect(preview && [preview.asset.file.split("/").pop(), preview.badge, preview.count]).toEqual(
      expected,
    );
  });
});

describe("ItemCard", () => {
  let view: ReturnType<typeof render> | undefined;
  afterEach(() => {
    view?.unmount();
    view = undefined;
    vi.useRealTimers();
  });

  const card = (item: Item, onOpen = vi.fn(), onMenu = vi.fn()) => {
    view = render(createElement(ItemCard, { item, onOpen, onMenu }));
    return { root: view.container.querySelector(".card") as HTMLElement, onOpen, onMenu };
  };

  it.each([
    ["pending", make_item("p", { status: "pending" }), ".card-state.pending", "正在采集…"],
    ["failed with a message", make_item("f", { status: "failed", error: "网络错误" }), ".card-state.failed", "网络错误重试"],
    ["failed text item", make_item("t", { status: "failed", url: "" }), ".card-state.failed", "采集失败"],
    ["ready text", make_item("r", { text: "第一行\n第二行" }), ".card-excerpt", "第一行\n第二行"],
    [
      "failed with images",
      make_item("i", { status: "failed", assets: [asset("image", "a.jpg")] }),
      ".card-media",
      "",
    ],
  ])("%s", (_, item, selector, text) => {
    const { root } = card(item);
    expect(root.querySelector(selector)?.textContent).toBe(text);
    expect(root.querySelectorAll(".card-media, .card-state, .card-excerpt")).toHaveLength(1);
  });

  it("shows outside text as text and the author's initial in the avatar", () => {
    const { root } = card(make_item("x", { title: "<b>粗</b>", author: "<i>作者" }));
    expect(root.querySelector("h3")!.textContent).toBe("<b>粗</b>");
    expect(root.querySelector("h3 b")).toBeNull();
    expect(root.querySelector(".avatar")!.textContent).toBe("<");
    expect(root.querySelector(".who")!.textContent).toBe("<i>作者");
  });

  it("retries without opening the card", async () => {
    const shell = installFakeShell();
    const { root, onOpen } = card(make_item("f", { status: "failed" }));
    act(() => (root.querySelector(".card-state button") as HTMLButtonElement).click());
    await settle();
    expect(shell.calls.map((call) => [call.cmd, call.args])).toEqual([["retry_item", { id: "f" }]]);
    expect(onOpen).not.toHaveBeenCalled();
  });

  it("opens the menu after a long press and swallows the click that ends it", () => {
    vi.useFakeTimers();
    const { root, onOpen, onMenu } = card(make_item("a"));
    const touch = (type: string, x = 30, y = 40) =>
      act(() => {
        const event = new Event(type, { bubbles: true }) as TouchEvent;
        Object.defineProperty(event, "touches", { value: [{ clientX: x, clientY: y }] });
        root.dispatchEvent(event);
      });
    touch("touchstart");
    touch("touchmove");
    act(() => vi.advanceTimersByTime(long_press_ms));
    expect(onMenu).not.toHaveBeenCalled();
    touch("touchstart");
    act(() => vi.advanceTimersByTime(long_press_ms));
    expect(onMenu).toHaveBeenCalledWith(30, 40);
    act(() => root.click());
    expect(onOpen).not.toHaveBeenCalled();
    act(() => root.click());
    expect(onOpen).toHaveBeenCalledTimes(1);
  });
});

describe("EmptyState", () => {
  it.each([
    [true, false, "还没有星标收藏"],
    [true, true, "没有找到匹配的收藏"],
    [false, true, "没有找到匹配的收藏"],
    [false, false, "还没有收藏"],
  ])("favourites %s, items %s: %s", (favoritesOnly, hasItems, heading) => {
    const view = render(createElement(EmptyState, { favoritesOnly, hasItems }));
    expect(texts(view.container, "h2")).toEqual([heading]);
    view.unmount();
  });
});

describe("folder_order", () => {
  it("the folder grid counts a one-item change in without reading every item's folder", async () => {
    const { FolderGrid } = await import("../../main/views/FolderGrid");
    let reads = 0;
    const in_folder = (id: string, collection: string) => {
      const item = make_item(id);
      Object.defineProperty(item, "collection", {
        enumerable: true,
        get: () => {
          reads += 1;
          return collection;
        },
      });
      return item;
    };
    const list = Array.from({ length: 500 }, (_, k) =>
      in_folder(`i${k}`, ["收件箱", "读书", "旅行"][k % 3]),
    );
    const onOpen = () => {};
    const view = render(createElement(FolderGrid, { items: list, onOpen }));
    reads = 0;
    const next = [in_folder("n", "读书"), ...list];
    view.rerender(createElement(FolderGrid, { items: next, onOpen }));
    const shown = texts(view.container, ".folder-count");
    expect(reads).toBeLessThan(20);
    expect(texts(view.container, ".folder-name")).toEqual(["收件箱", "读书", "旅行"]);
    expect(shown).toEqual(["167 条", "168 条", "166 条"]);
    view.unmount();
  });

  it("puts the inbox first, then by size, ties by the newest item", () => {
    const in_folder = (id: string, collection: string) => make_item(id, { collection });
    const order = folder_order([
      in_folder("1", "B"),
      in_folder("2", "A"),
      in_folder("3", "收件箱"),
      in_folder("4", "A"),
      in_folder("5", "B"),
      in_folder("6", "C"),
      in_folder("7", "C"),
      in_folder("8", "C"),
    ]);
    expect(order).toEqual([
      { key: "收件箱", count: 1 },
      { key: "C", count: 3 },
      { key: "B", count: 2 },
      { key: "A", count: 2 },
    ]);
  });
});

describe("is_xiaohongshu_url", () => {
  it.each([
    ["https://www.xiaohongshu.com/explore/1", true],
    ["https://XiaoHongShu.com/x", true],
    ["http://xhslink.com/a/b", true],
    ["https://xhslink.cn/x", true],
    ["https://www.xiaohongshu.com:8443/x", false],
    ["https://www.xiaohongshu.com:443/x", true],
    ["https://notxiaohongshu.com/x", false],
    ["https://xiaohongshu.com.evil.test/x", false],
    ["xiaohongshu.com/explore", false],
    ["", false],
  ])("%s → %s", (url, expected) => {
    expect(is_xiaohongshu_url(url)).toBe(expected);
  });
});

describe("viewer_place", () => {
  const [a, b, c] = ["a", "b", "c"].map((id) => make_item(id));
  it.each([
    [null, [a, b, c], null],
    ["a", [a, b, c], ["a", null, "b"]],
    ["b", [a, b, c], ["b", "a", "c"]],
    ["c", [a, b, c], ["c", "b", null]],
    ["b", [a, c], ["b", null, null]],
    ["gone", [a, b, c], null],
  ])("selected %s in %#", (selected, shown, expected) => {
    const place = viewer_place(selected, [a, b, c], shown);
    expect(place && [place.item.id, place.previous, place.next]).toEqual(expected);
  });
});
