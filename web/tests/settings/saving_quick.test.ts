import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Settings } from "../../main/api/settings_types";
import { settle } from "../foundations/render_hook";
import { texts } from "../views/render";
import { make_info } from "./fixtures";
import { mount_settings, type Replies } from "./mount_settings";

let unmount: (() => void) | undefined;
afterEach(() => {
  unmount?.();
  unmount = undefined;
  vi.restoreAllMocks();
});

async function open_section(title: string, settings: Partial<Settings>, replies: Replies = {}) {
  const page = await mount_settings(settings, replies);
  unmount = page.view.unmount;
  const nav = [...page.container.querySelectorAll<HTMLButtonElement>(".settings-nav-item")].find(
    (b) => b.textContent === title,
  )!;
  act(() => nav.click());
  await settle();
  return page;
}

function row(container: HTMLElement, title: string): HTMLElement {
  return [...container.querySelectorAll<HTMLElement>(".row")].find(
    (r) => r.querySelector(".row-title")?.textContent === title,
  )!;
}

describe("SavingSettings", () => {
  it.each([
    // downloadMedia, saveLiveVideo → shown on, disabled
    [true, true, true, false],
    [true, false, false, false],
    [false, true, false, true],
    [false, false, false, true],
  ])("live video with download %s and live %s", async (downloadMedia, saveLiveVideo, on, disabled) => {
    const page = await open_section("保存方式", { downloadMedia, saveLiveVideo });
    const live = row(page.container, "保存实况视频").querySelector<HTMLButtonElement>(".switch")!;
    expect([live.getAttribute("aria-checked"), live.disabled]).toEqual([String(on), disabled]);
  });

  it("keeps the stored live setting when download goes off and back on", async () => {
    const page = await open_section("保存方式", { downloadMedia: true, saveLiveVideo: true });
    const media = () => row(page.container, "下载图片和视频").querySelector<HTMLButtonElement>(".switch")!;
    const live = () => row(page.container, "保存实况视频").querySelector<HTMLButtonElement>(".switch")!;
    act(() => media().click());
    expect(live().getAttribute("aria-checked")).toBe("false");
    act(() => media().click());
    expect(live().getAttribute("aria-checked")).toBe("true");
    expect(page.update.mock.calls).toEqual([[{ downloadMedia: false }], [{ downloadMedia: true }]]);
  });

  it("shows the pictures folder for an empty folder and keeps it when the chooser is cancelled", async () => {
    const page = await open_section(
      "保存方式",
      { saveImagesDir: "" },
      { "plugin:dialog|open": { value: null } },
    );
    const target = () => row(page.container, "保存到");
    expect(target().querySelector(".row-desc .path")?.textContent).toBe("/home/u/Pictures");
    act(() => target().querySelector<HTMLButtonElement>("button")!.click());
    await settle();
    expect(page.shell.calls.some((c) => c.cmd === "plugin:dialog|open")).toBe(true);
    expect(page.update).not.toHaveBeenCalled();
    page.shell.answers.set("plugin:dialog|open", { value: "/data/Saved" });
    act(() => target().querySelector<HTMLButtonElement>("button")!.click());
    await settle();
    expect(page.update.mock.calls).toEqual([[{ saveImagesDir: "/data/Saved" }]]);
    expect(target().querySelector(".path")?.textContent).toBe("/data/Saved");
  });

  it("shows … until the library figures arrive", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const page = await open_section("保存方式", { saveImagesDir: "" }, { library_info: { error: "busy" } });
    expect(row(page.container, "保存到").querySelector(".path")?.textContent).toBe("…");
  });

  it("saves the chosen clipboard mode again when it is clicked again", async () => {
    const page = await open_section("保存方式", { clipboardMode: "automatic" });
    const chosen = page.container.querySelector<HTMLButtonElement>(".row.choice.on")!;
    expect(chosen.querySelector(".row-title")?.textContent).toBe("自动保存链接");
    act(() => chosen.click());
    expect(page.update.mock.calls).toEqual([[{ clipboardMode: "automatic" }]]);
  });
});

describe("QuickSettings", () => {
  const info = make_info({
    folders: [
      { name: "收件箱", count: 3 },
      { name: "读书", count: 1 },
    ],
    tags: [
      { name: "a", count: 1 },
      { name: "b", count: 2 },
    ],
  });

  it("keeps tags the library no longer has when a chip is clicked", async () => {
    const page = await open_section(
      "快捷使用",
      { shortcutTags: ["gone", "a"] },
      { library_info: { value: info } },
    );
    const chips = () => [...page.container.querySelectorAll<HTMLButtonElement>(".tag-picker .chip")];
    expect(chips().map((c) => [c.textContent, c.className])).toEqual([
      ["#a", "chip small on"],
      ["#b", "chip small"],
    ]);
    act(() => chips()[1].click());
    act(() => chips()[0].click());
    expect(page.update.mock.calls).toEqual([
      [{ shortcutTags: ["gone", "a", "b"] }],
      [{ shortcutTags: ["gone", "b"] }],
    ]);
  });

  it("offers the library's folders and points to tag creation when there are no tags", async () => {
    const page = await open_section(
      "快捷使用",
      { shortcutCollection: "读书" },
      { library_info: { value: { ...info, tags: [] } } },
    );
    const select = page.container.querySelector<HTMLSelectElement>("select.input")!;
    expect(texts(select, "option")).toEqual(["收件箱", "读书"]);
    expect(select.value).toBe("读书");
    expect(row(page.container, "保存标签").querySelector(".row-desc")?.textContent).toBe(
      "先到「文件夹与标签」创建标签。",
    );
    act(() => {
      select.value = "收件箱";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    expect(page.update.mock.calls).toEqual([[{ shortcutCollection: "收件箱" }]]);
  });

  it("records a shortcut into the settings and shows it", async () => {
    const page = await open_section("快捷使用", { hotkey: "" });
    const recorder = () => page.container.querySelector<HTMLButtonElement>("button.hotkey")!;
    expect(recorder().textContent).toBe("未设置");
    act(() => recorder().click());
    act(() => {
      recorder().dispatchEvent(
        new KeyboardEvent("keydown", { key: "S", code: "KeyS", ctrlKey: true, shiftKey: true, bubbles: true }),
      );
    });
    expect(page.update.mock.calls).toEqual([[{ hotkey: "CommandOrControl+Shift+S" }]]);
    expect(recorder().textContent).toBe("Ctrl + Shift + S");
  });
});
