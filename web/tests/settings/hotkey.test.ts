import { createElement } from "react";
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { hotkey_label } from "../../main/settings/quick/hotkey_label";
import { HotkeyRecorder } from "../../main/settings/quick/HotkeyRecorder";
import { render } from "../views/render";

let view: ReturnType<typeof render> | undefined;
afterEach(() => {
  view?.unmount();
  view = undefined;
});

function recorder(value = "CommandOrControl+Shift+S") {
  const onChange = vi.fn();
  view = render(createElement(HotkeyRecorder, { value, onChange }));
  const button = view.container.querySelector("button.hotkey") as HTMLButtonElement;
  act(() => button.click());
  const press = (init: KeyboardEventInit) => {
    const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
    act(() => {
      button.dispatchEvent(event);
    });
    return event;
  };
  return { button, onChange, press };
}

describe("HotkeyRecorder", () => {
  // key press → the shortcut recorded, or null when recording goes on
  const presses: [string, KeyboardEventInit, string | null][] = [
    ["Control alone", { key: "Control", code: "ControlLeft", ctrlKey: true }, null],
    ["a bare letter", { key: "s", code: "KeyS" }, null],
    ["Control with a keypad digit", { key: "1", code: "Numpad1", ctrlKey: true }, null],
    ["Tab", { key: "Tab", code: "Tab" }, null],
    ["Enter", { key: "Enter", code: "Enter" }, null],
    ["Super with a letter", { key: "s", code: "KeyS", metaKey: true }, null],
    ["Shift with a letter", { key: "A", code: "KeyA", shiftKey: true }, "Shift+A"],
    [
      "Control, Shift and S",
      { key: "S", code: "KeyS", ctrlKey: true, shiftKey: true },
      "CommandOrControl+Shift+S",
    ],
    ["Alt with F5", { key: "F5", code: "F5", altKey: true }, "Alt+F5"],
    [
      "Super, Control and a digit",
      { key: "2", code: "Digit2", ctrlKey: true, metaKey: true },
      "CommandOrControl+2",
    ],
    ["Control with Space", { key: " ", code: "Space", ctrlKey: true }, "CommandOrControl+Space"],
  ];

  it.each(presses)("%s", (_, init, recorded) => {
    const { button, onChange, press } = recorder();
    const event = press(init);
    expect(event.defaultPrevented).toBe(true);
    if (recorded === null) {
      expect(onChange).not.toHaveBeenCalled();
      expect(button.classList.contains("recording")).toBe(true);
      expect(button.textContent).toBe("请按下快捷键…");
    } else {
      expect(onChange.mock.calls).toEqual([[recorded]]);
      expect(button.classList.contains("recording")).toBe(false);
    }
  });

  it("keeps recording through keys that record nothing, then records a combination", () => {
    const { onChange, press } = recorder();
    press({ key: "Control", code: "ControlLeft", ctrlKey: true });
    press({ key: "Tab", code: "Tab" });
    press({ key: "K", code: "KeyK", ctrlKey: true, altKey: true });
    expect(onChange.mock.calls).toEqual([["CommandOrControl+Alt+K"]]);
  });

  it("ends without a change on Escape and on blur, showing the old value", () => {
    const first = recorder("Alt+Space");
    first.press({ key: "Escape", code: "Escape" });
    expect(first.button.className).toBe("btn hotkey");
    expect(first.button.textContent).toBe("Alt + Space");
    first.press({ key: "S", code: "KeyS", ctrlKey: true });
    expect(first.onChange).not.toHaveBeenCalled();
    view?.unmount();

    const second = recorder("Alt+Space");
    act(() => second.button.focus());
    act(() => second.button.blur());
    expect(second.button.className).toBe("btn hotkey");
    second.press({ key: "S", code: "KeyS", ctrlKey: true });
    expect(second.onChange).not.toHaveBeenCalled();
  });

  it("lets keys through while not recording", () => {
    const onChange = vi.fn();
    view = render(createElement(HotkeyRecorder, { value: "", onChange }));
    const button = view.container.querySelector("button") as HTMLButtonElement;
    const event = new KeyboardEvent("keydown", { key: "Tab", code: "Tab", bubbles: true, cancelable: true });
    act(() => {
      button.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(false);
    expect(button.textContent).toBe("未设置");
  });
});

describe("hotkey_label", () => {
  it.each([
    ["CommandOrControl+Shift+S", false, "Ctrl + Shift + S"],
    ["Alt+Space", false, "Alt + Space"],
    ["CommandOrControl+Control+Alt+Shift+K", true, "⌘⌃⌥⇧K"],
    ["Alt+F5", true, "⌥F5"],
  ])("%s (macOS %s)", (value, mac, label) => {
    expect(hotkey_label(value, mac)).toBe(label);
  });

  it("shows an empty value as not set, in the page's language", async () => {
    expect(hotkey_label("")).toBe("未设置");
    const { set_ui_language } = await import("../../main/i18n/language");
    set_ui_language("en");
    try {
      expect(hotkey_label("")).toBe("Not set");
    } finally {
      set_ui_language("zh-Hans");
    }
  });
});
