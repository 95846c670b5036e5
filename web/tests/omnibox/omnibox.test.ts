import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { deliver, settle } from "../foundations/render_hook";
import { press } from "../shell/mount_shell";
import { mount_omnibox } from "./mount_omnibox";

let view: ReturnType<typeof mount_omnibox> | undefined;
afterEach(() => {
  view?.unmount();
  view = undefined;
});

describe("omnibox", () => {
  it("shows the shortcut hint, the clear button or nothing, and searches words", async () => {
    view = mount_omnibox();
    await settle();
    const omnibox = view.container.querySelector(".omnibox")!;
    expect(omnibox.querySelector("kbd")?.textContent).toBe("Ctrl K");
    expect(view.button()!.disabled).toBe(true);
    expect(view.button()!.textContent).toBe("采集");

    view.type("   ");
    expect(view.clear()).not.toBeNull();
    view.key("Enter");
    expect(view.heading()).toBe("主页");

    view.type("cats");
    expect(omnibox.className).toBe("omnibox");
    expect(omnibox.querySelector("kbd")).toBeNull();
    view.key("Enter");
    expect(view.heading()).toBe("搜索结果");
    expect(view.sent("capture")).toEqual([]);
  });

  it("clears with the button and with Escape", async () => {
    view = mount_omnibox();
    await settle();
    view.type("cats");
    act(() => view!.clear()!.click());
    expect(view.input()!.value).toBe("");
    view.type("dogs");
    view.key("Escape");
    expect(view.input()!.value).toBe("");
  });

  it("captures the whole text around a link once while busy, then shows Notes", async () => {
    let release = () => {};
    view = mount_omnibox();
    await settle();
    const original = window.webkit!.messageHandlers!.tessary!.postMessage;
    window.webkit!.messageHandlers!.tessary!.postMessage = async (message) => {
      if (message.cmd === "capture") await new Promise<void>((resolve) => (release = resolve));
      return original(message);
    };
    const text = "look https://a.test/1 here";
    view.type(text);
    expect(view.container.querySelector(".omnibox")!.className).toBe("omnibox capture");
    expect(view.clear()).toBeNull();
    act(() => view!.button()!.click());
    await settle();
    expect(view.button()!.disabled).toBe(true);
    expect(view.button()!.querySelector(".spin")).not.toBeNull();
    view.key("Enter");
    act(() => view!.button()!.click());
    await settle();

    release();
    await settle();
    expect(view.sent("capture")).toEqual([{ text }]);
    expect(view.toast()).toBe("已加入采集");
    expect(view.heading()).toBe("全部笔记");
  });

  it("keeps the text and shows the error when a capture fails", async () => {
    view = mount_omnibox({ capture: () => ({ error: "没有找到链接" }) });
    await settle();
    view.type("https://a.test/1");
    view.key("Enter");
    await settle();
    expect(view.toast()).toBe("没有找到链接");
    expect(view.heading()).toBe("主页");
    expect(view.input()!.value).toBe("https://a.test/1");
    expect(view.button()!.disabled).toBe(false);
  });

  it("takes the focus with Control+K on the home page only", async () => {
    view = mount_omnibox();
    await settle();
    expect(press("k", { ctrlKey: true })).toBe(true);
    expect(document.activeElement).toBe(view.input());
    view.input()!.blur();
    press("2", { ctrlKey: true });
    expect(press("k", { metaKey: true })).toBe(true);
    expect(view.input()).toBeNull();
  });
});

describe("clipboard suggestion", () => {
  const link = "https://a.test/new";
  const change = (text: string, url: string | null, known = false) => ({ text, url, known });

  it.each([
    ["ask", link],
    ["automatic", ""],
    ["off", ""],
  ] as const)("mode %s: the clipboard at start puts %j in the omnibox", async (mode, filled) => {
    view = mount_omnibox({ clipboardMode: mode, clipboard: `  see ${link}  ` });
    await settle();
    expect(view.input()!.value).toBe(filled);
  });

  it("fills the omnibox with a new copied link, not with a known one", async () => {
    view = mount_omnibox({ items: [{ id: "1", url: "https://a.test/old", collection: "收件箱" }] });
    await settle();
    expect(view.input()!.value).toBe("");
    deliver("clipboard-changed", change("https://a.test/old", "https://a.test/old"));
    deliver("clipboard-changed", change("x https://a.test/k", "https://a.test/k", true));
    await settle();
    expect(view.input()!.value).toBe("");

    deliver("clipboard-changed", change(link, link));
    await settle();
    expect(view.input()!.value).toBe(link);
    view.type("edited");
    deliver("clipboard-changed", change(link + " again", link));
    await settle();
    expect(view.input()!.value).toBe(link);
  });

  it("filters the Notes page by a link copied while it shows", async () => {
    view = mount_omnibox();
    await settle();
    press("2", { ctrlKey: true });
    deliver("clipboard-changed", change(link, link));
    await settle();
    expect(view.heading()).toBe("搜索结果");
  });
});

describe("deep links", () => {
  const link = "tessary://capture?url=https%3A%2F%2Fa.test%2F1&url=https%3A%2F%2Fa.test%2F1";

  it("captures a link given at start and again as a report once", async () => {
    view = mount_omnibox({ startLinks: [link] });
    await settle();
    deliver("deep-link://new-url", [link, "tessary://share?url=https%3A%2F%2Fb.test"]);
    await settle();
    expect(view.sent("capture")).toEqual([
      { text: "https://a.test/1" },
      { text: "https://b.test/" },
    ]);
    expect(view.toast()).toBe("已加入采集");
    expect(view.heading()).toBe("全部笔记");
  });

  it("saves a clipboard link's text, once", async () => {
    const text = "tessary://clipboard?text=two+words";
    view = mount_omnibox({ startLinks: [text, text] });
    await settle();
    expect(view.sent("capture_shortcut")).toEqual([{ text: "two words" }]);
  });
});
