import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Asset, Item } from "../../main/api/library_types";
import { set_ui_language } from "../../main/i18n/language";
import { settle } from "../foundations/render_hook";
import { asset, make_item } from "../views/fixtures";
import { texts } from "../views/render";
import { mount_viewer } from "./mount_viewer";

const three_images = [asset("image", "1.jpg"), asset("image", "2.jpg"), asset("image", "3.jpg")];
const live_photo: Asset = { kind: "live", file: "media/x/l.jpg", videoFile: "media/x/l.mov" };

let viewer: ReturnType<typeof mount_viewer> | undefined;
const open = (item: Item, props: Parameters<typeof mount_viewer>[1] = {}) =>
  (viewer = mount_viewer(item, props));

let clipboard: { writeText: ReturnType<typeof vi.fn> };
beforeEach(() => {
  clipboard = { writeText: vi.fn(async () => undefined) };
  Object.defineProperty(navigator, "clipboard", { value: clipboard, configurable: true });
});
afterEach(() => {
  viewer?.unmount();
  viewer = undefined;
  set_ui_language("zh-Hans");
});

describe("media", () => {
  it("steps through a gallery with keys, arrows and dots, wrapping both ways", () => {
    const v = open(make_item("a", { assets: three_images }));
    const track = () => v.container.querySelector(".viewer-gallery-track") as HTMLElement;
    expect(track().querySelectorAll("img")).toHaveLength(3);
    expect(v.counter()).toBe("1/3");
    v.key("ArrowLeft");
    expect(v.counter()).toBe("3/3");
    expect(track().style.transform).toContain("-200%");
    v.key("ArrowRight");
    expect(v.counter()).toBe("1/3");
    act(() => v.button("下一张").click());
    expect(v.counter()).toBe("2/3");
    act(() => (v.container.querySelectorAll(".dots button")[2] as HTMLElement).click());
    expect(v.counter()).toBe("3/3");
    const dots = v.container.querySelectorAll(".dots button");
    expect(v.container.querySelector(".dots button.on")).toBe(dots[2]);
  });

  it("shows an image and a video one at a time, the video with controls", () => {
    const v = open(make_item("a", { assets: [asset("image", "1.jpg"), asset("video", "2.mp4")] }));
    expect(v.container.querySelector(".viewer-gallery-track")).toBeNull();
    expect(v.container.querySelector(".viewer-media > img")?.getAttribute("src")).toBe(
      "tessary-asset://localhost/" + encodeURIComponent("/data/Library/media/x/1.jpg"),
    );
    v.key("ArrowRight");
    const video = v.container.querySelector(".viewer-media > video") as HTMLVideoElement;
    expect(video.controls).toBe(true);
    expect(v.container.querySelector(".viewer-media > img")).toBeNull();
  });

  it("plays videos from the shell's loopback server and keeps images on the asset protocol", () => {
    const v = open(
      make_item("a", { assets: [asset("image", "1.jpg"), asset("video", "2.mp4"), live_photo] }),
    );
    const base = "http://127.0.0.1:4000/0123abcd";
    window.__TESSARY__ = { ...window.__TESSARY__!, loopbackBase: base };
    const file = (name: string) => encodeURIComponent("/data/Library/media/x/" + name);
    v.key("ArrowRight");
    const video = () => v.container.querySelector(".viewer-media > video") as HTMLVideoElement;
    expect(video().getAttribute("src")).toBe(base + "/" + file("2.mp4"));
    v.key("ArrowRight");
    expect(v.container.querySelector(".viewer-media > img")?.getAttribute("src")).toBe(
      "tessary-asset://localhost/" + file("l.jpg"),
    );
    act(() => (v.container.querySelector(".live-toggle") as HTMLElement).click());
    expect(video().getAttribute("src")).toBe(base + "/" + file("l.mov"));
    expect(video().getAttribute("poster")).toBe("tessary-asset://localhost/" + file("l.jpg"));
  });

  it("keeps its place, or the last media item, when a new copy of the item arrives", () => {
    const v = open(make_item("a", { assets: three_images }));
    v.key("ArrowLeft");
    v.rerender(make_item("a", { assets: three_images, favorite: true }));
    expect(v.counter()).toBe("3/3");
    v.rerender(make_item("a", { assets: three_images.slice(0, 2) }));
    expect(v.counter()).toBe("2/2");
    v.key("ArrowLeft");
    expect(v.counter()).toBe("1/2");
  });

  it("has no counter, arrows or dots for one asset, and keys do nothing", () => {
    const v = open(make_item("a", { assets: [asset("image", "1.jpg")] }));
    v.key("ArrowRight");
    expect(v.counter()).toBeNull();
    expect(v.container.querySelector(".nav-arrow, .dots")).toBeNull();
  });

  it("shows the placeholders without media", () => {
    const v = open(make_item("a", { status: "pending" }));
    expect(v.container.querySelector(".viewer-media.empty")?.textContent).toBe("正在采集…");
    v.unmount();
    const w = open(make_item("b"));
    expect(w.container.querySelector(".viewer-media.empty")?.textContent).toBe("这条收藏没有图片或视频");
    expect(texts(w.container, "dt")).not.toContain("媒体");
  });

  it("plays a Live Photo's muted video from its badge and goes back to the still", () => {
    const v = open(make_item("a", { assets: [live_photo, asset("image", "2.jpg")] }));
    const badge = () => v.container.querySelector(".live-toggle") as HTMLElement;
    expect(v.container.querySelector(".viewer-media > img")).not.toBeNull();
    act(() => badge().dispatchEvent(new MouseEvent("mouseover", { bubbles: true })));
    const video = v.container.querySelector(".viewer-media > video") as HTMLVideoElement;
    expect(video.muted).toBe(true);
    expect(video.getAttribute("poster")).toContain(encodeURIComponent("media/x/l.jpg"));
    expect(badge().classList.contains("on")).toBe(true);
    act(() => void video.dispatchEvent(new Event("ended")));
    expect(v.container.querySelector(".viewer-media > video")).toBeNull();
    // A click turns it on; a step stops it.
    act(() => badge().click());
    expect(v.container.querySelector(".viewer-media > video")).not.toBeNull();
    v.key("ArrowRight");
    v.key("ArrowRight");
    expect(v.counter()).toBe("1/2");
    expect(v.container.querySelector(".viewer-media > video")).toBeNull();
  });

  it("opens the more menu on a right click of an image", () => {
    const v = open(make_item("a", { assets: [asset("image", "1.jpg")] }));
    const image = v.container.querySelector(".viewer-media img") as HTMLElement;
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    act(() => void image.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    expect(v.menu()).toContain("显示文件");
  });
});

describe("keys and closing", () => {
  it("leaves Escape to the tag input and closes on Escape elsewhere", () => {
    const v = open(make_item("a"));
    const input = v.container.querySelector(".tags-row input") as HTMLInputElement;
    v.key("Escape", input);
    expect(v.props.onClose).not.toHaveBeenCalled();
    v.key("Escape", v.button("星标"));
    expect(v.props.onClose).toHaveBeenCalledTimes(1);
  });

  it("moves between items only where a neighbour exists", () => {
    const onNext = vi.fn();
    const v = open(make_item("a"), { onNext });
    v.key("ArrowUp");
    v.key("ArrowDown");
    expect(onNext).toHaveBeenCalledTimes(1);
    expect(v.props.onClose).not.toHaveBeenCalled();
  });

  it("closes on a press of the backdrop, not of the panel", () => {
    const v = open(make_item("a"));
    const press = (element: Element) =>
      act(() => void element.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    press(v.container.querySelector(".viewer-body")!);
    expect(v.props.onClose).not.toHaveBeenCalled();
    press(v.container.querySelector(".scrim")!);
    expect(v.props.onClose).toHaveBeenCalledTimes(1);
  });
});

describe("tags and folder", () => {
  const type_tag = (v: NonNullable<typeof viewer>, text: string, how: "enter" | "blur") => {
    const input = v.container.querySelector(".tags-row input") as HTMLInputElement;
    act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(input, text);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    act(() => {
      if (how === "enter")
        input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
      else input.dispatchEvent(new FocusEvent("focusout", { bubbles: true }));
    });
    return input;
  };

  it.each([
    ["  #旅行 ", "enter", [["update_item", { id: "a", patch: { tags: ["美食", "旅行"] } }]]],
    ["##旅行", "blur", [["update_item", { id: "a", patch: { tags: ["美食", "#旅行"] } }]]],
    ["#美食", "enter", []],
    ["  ", "blur", []],
  ] as const)("%j on %s", async (text, how, sent) => {
    const v = open(make_item("a", { tags: ["美食"] }));
    const input = type_tag(v, text, how);
    expect(input.value).toBe("");
    await settle();
    expect(v.commands()).toEqual(sent);
  });

  it("removes a tag and moves to a folder", async () => {
    const v = open(make_item("a", { tags: ["美食", "旅行"] }));
    await v.click("移除");
    const select = v.container.querySelector(".field-row select") as HTMLSelectElement;
    expect(select.value).toBe("收件箱");
    act(() => {
      select.value = "读书";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await settle();
    expect(v.commands()).toEqual([
      ["update_item", { id: "a", patch: { tags: ["旅行"] } }],
      ["update_item", { id: "a", patch: { collection: "读书" } }],
    ]);
  });

  it("toasts a failed change and keeps the star as the item says", async () => {
    const v = open(make_item("a"));
    v.shell.answers.set("update_item", { error: "找不到这条收藏" });
    await v.click("星标");
    expect(v.props.onToast).toHaveBeenCalledWith("找不到这条收藏");
    expect(v.button("星标").classList.contains("on")).toBe(false);
  });
});

describe("translation", () => {
  const item = make_item("a", { title: "标题", text: "正文" });

  it.each([
    ["zh-Hans", "zh", "翻译", "隐藏译文"],
    ["en", "en", "Translate", "Hide translation"],
  ])("under %s asks for %s, hides, and asks again", async (language, target, show, hide) => {
    set_ui_language(language);
    const v = open(item);
    v.shell.answers.set("translate", { value: "Text" });
    await v.click(show);
    expect(v.container.querySelector(".translation")?.lastChild?.textContent).toBe("Text");
    await v.click(hide);
    expect(v.container.querySelector(".translation")).toBeNull();
    await v.click(show);
    const asked = v.commands().filter(([cmd]) => cmd === "translate");
    expect(asked).toEqual([
      ["translate", { text: "标题\n\n正文", target }],
      ["translate", { text: "标题\n\n正文", target }],
    ]);
  });

  it("shows a failure as a toast and no translation", async () => {
    const v = open(item);
    v.shell.answers.set("translate", { error: "尚未配置 API 密钥。" });
    await v.click("翻译");
    expect(v.props.onToast).toHaveBeenCalledWith("尚未配置 API 密钥。");
    expect(v.container.querySelector(".translation")).toBeNull();
    expect(v.button("翻译").disabled).toBe(false);
  });

  it("is disabled while a request runs", async () => {
    const v = open(item);
    let finish: (answer: { value: unknown }) => void = () => undefined;
    v.shell.answers.set("translate", () => ({ value: "x" }));
    v.shell.postMessage.mockImplementationOnce(
      () => new Promise((resolve) => (finish = (a) => resolve(JSON.stringify(a.value)))),
    );
    await v.click("翻译");
    expect(v.button("翻译").disabled).toBe(true);
    finish({ value: "done" });
    await settle();
    expect(v.has_button("隐藏译文")).toBe(true);
  });
});

describe("the saved date", () => {
  const zone = process.env.TZ;
  afterEach(() => {
    vi.restoreAllMocks();
    process.env.TZ = zone;
  });

  it.each([
    ["zh-Hans", "en-US", "2026/12/15 17:35:57"],
    ["en", "zh-CN", "12/15/2026, 5:35:57 PM"],
    ["en", "en-GB", "15/12/2026, 17:35:57"],
  ])("under %s in a web view of %s reads %s", (language, web_view, date) => {
    process.env.TZ = "UTC";
    vi.spyOn(navigator, "language", "get").mockReturnValue(web_view);
    set_ui_language(language);
    const v = open(make_item("a", { createdAt: "2026-12-15T17:35:57Z" }));
    expect(v.container.querySelector("dd")?.textContent).toMatch(new RegExp(` · ${date}$`));
  });
});

describe("what an item offers", () => {
  it("gives a text item no link, retry, comments, copy link or media line", async () => {
    const v = open(make_item("t", { url: "", text: "一段文字", sourceName: "文字" }));
    expect(v.has_button("打开原文")).toBe(false);
    expect(v.container.querySelector(".comments-toggle")).toBeNull();
    expect(texts(v.container, "dt")).toEqual(["采集于"]);
    await v.click("更多");
    expect(v.menu()).toEqual(["移除话题标签", "删除"]);
  });

  it("gives a link item its full menu, and no retry while pending", async () => {
    const v = open(make_item("a", { text: "正文", assets: [asset("image", "1.jpg")] }));
    await v.click("更多");
    expect(v.menu()).toEqual(["复制链接", "显示文件", "移除话题标签", "重新采集", "删除"]);
    v.rerender(make_item("a", { status: "pending" }));
    expect(v.menu()).toEqual(["复制链接", "删除"]);
  });

  it("closes the menu when its trigger is pressed again", async () => {
    const v = open(make_item("a"));
    await v.click("更多");
    const trigger = v.button("更多");
    act(() => void trigger.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    act(() => trigger.click());
    expect(v.container.querySelector(".menu")).toBeNull();
  });

  it.each([
    [true, "https://xhslink.com/abc", true],
    [false, "https://www.xiaohongshu.com/explore/1", false],
    [true, "https://weibo.com/1", false],
  ])("comments enabled %s for %s: entry %s", (enabled, url, shown) => {
    const settings = { commentsEnabled: enabled };
    const v = open(make_item("a", { url, commentCount: "12" }), { settings });
    const entry = v.container.querySelector(".comments-toggle");
    expect(entry?.textContent ?? null).toBe(shown ? "评论 12" : null);
  });

  it("shows the failure notice, counts and media summary", () => {
    const v = open(
      make_item("a", {
        status: "failed",
        error: null,
        likeCount: "0",
        assets: [live_photo, asset("video", "v.mp4")],
      }),
    );
    expect(texts(v.container, ".notice.danger")).toEqual(["采集失败"]);
    expect(texts(v.container, ".stats-row span")).toEqual(["0"]);
    expect(texts(v.container, "dd")[1]).toBe("1 张实况 · 1 个视频");
  });
});

describe("actions", () => {
  it("copies text and link through the clipboard with their toasts", async () => {
    const v = open(make_item("a", { title: "题", text: "文" }));
    await v.click("复制正文");
    await v.click("更多");
    await v.click("复制链接");
    expect(clipboard.writeText.mock.calls).toEqual([
      ["题\n\n文"],
      ["https://www.xiaohongshu.com/explore/a"],
    ]);
    expect(v.props.onToast).toHaveBeenNthCalledWith(1, "已复制正文");
    expect(v.props.onToast).toHaveBeenNthCalledWith(2, "已复制链接");
  });

  it("shows the current media file in the file manager", async () => {
    const v = open(make_item("a", { assets: three_images, libraryDir: "C:\\Lib" }));
    v.key("ArrowRight");
    await v.click("更多");
    await v.click("显示文件");
    expect(v.commands()).toEqual([
      ["plugin:opener|reveal_item_in_dir", { path: "C:\\Lib\\media\\x\\2.jpg" }],
    ]);
  });

  it("exports to Obsidian with its toast, and shows a missing command's text", async () => {
    const v = open(make_item("a"));
    await v.click("Obsidian");
    expect(v.props.onToast).toHaveBeenLastCalledWith("已导出到 Obsidian");
    v.shell.answers.set("export_to_obsidian", { error: "Command export_to_obsidian not found" });
    await v.click("Obsidian");
    expect(v.props.onToast).toHaveBeenLastCalledWith("Command export_to_obsidian not found");
  });

  it.each([
    ["confirmed", true, { value: null }, "已删除", true],
    ["confirmed but failing", true, { error: "磁盘已满" }, "磁盘已满", true],
    ["cancelled", false, { value: null }, null, false],
  ])("delete %s", async (_, confirmed, answer, toast, closed) => {
    const v = open(make_item("a"));
    v.shell.answers.set("plugin:dialog|message", { value: confirmed });
    v.shell.answers.set("delete_item", answer);
    await v.click("更多");
    await v.click("删除");
    const [dialog] = v.commands();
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
    expect(v.commands().some(([cmd]) => cmd === "delete_item")).toBe(confirmed);
    if (toast) expect(v.props.onToast).toHaveBeenCalledWith(toast);
    else expect(v.props.onToast).not.toHaveBeenCalled();
    expect(v.props.onClose).toHaveBeenCalledTimes(closed ? 1 : 0);
  });
});
