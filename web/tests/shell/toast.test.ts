import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { toast_duration_ms, use_toast } from "../../main/shell/use_toast";
import { deliver, render_hook, settle } from "../foundations/render_hook";
import { mount_shell } from "./mount_shell";

describe("toast from notices", () => {
  let view: ReturnType<typeof mount_shell> | undefined;
  afterEach(() => {
    view?.unmount();
    view = undefined;
  });

  it("shows a notice in English when the language is English", async () => {
    view = mount_shell({ language: "en" });
    await settle();
    expect(view.toast()).toBeNull();
    deliver("notice", "没有找到链接");
    expect(view.toast()).toBe("No link found");
    // A text the dictionary does not know is shown as it came.
    deliver("notice", "Saved 3 items");
    expect(view.toast()).toBe("Saved 3 items");
  });

  it("shows a notice in Chinese under Chinese", async () => {
    view = mount_shell({ language: "zh-Hans" });
    await settle();
    deliver("notice", "没有找到链接");
    expect(view.toast()).toBe("没有找到链接");
  });
});

describe("use_toast", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it("replaces a text at once and clears 2,400 ms after the last different one", () => {
    vi.useFakeTimers();
    const view = render_hook(() => use_toast());
    const show = (text: string) => act(() => view.result.current[1](text));
    show("first");
    act(() => vi.advanceTimersByTime(toast_duration_ms - 100));
    show("second");
    expect(view.result.current[0]).toBe("second");
    act(() => vi.advanceTimersByTime(toast_duration_ms - 1));
    expect(view.result.current[0]).toBe("second");
    // The same text again does not restart the timer.
    show("second");
    act(() => vi.advanceTimersByTime(1));
    expect(view.result.current[0]).toBeNull();
    view.unmount();
  });
});
