import { act, createElement } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  ChoiceList,
  CommitInput,
  pick_folder,
  run_with_toast,
  SegmentedControl,
  SettingsGroup,
  SettingsRow,
  Switch,
} from "../../main/settings/controls";
import { installFakeShell } from "../fake-shell";
import { render } from "../views/render";

let view: ReturnType<typeof render> | undefined;
afterEach(() => {
  view?.unmount();
  view = undefined;
});

function type_into(input: HTMLInputElement, text: string) {
  // React tracks the value it set; going through the prototype's setter makes the edit visible.
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function key(input: HTMLInputElement, name: string) {
  act(() => {
    input.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true }));
  });
}

function blur(input: HTMLInputElement) {
  act(() => input.focus());
  act(() => input.blur());
}

describe("CommitInput", () => {
  function mount(value: string) {
    const onSave = vi.fn();
    view = render(createElement(CommitInput, { value, onSave, placeholder: "p", wide: true }));
    return { input: view.container.querySelector("input") as HTMLInputElement, onSave };
  }

  it("saves the trimmed text on Enter and again on the following blur", () => {
    const { input, onSave } = mount("abc");
    expect(input.className).toBe("input wide");
    expect(input.getAttribute("spellcheck")).toBe("false");
    type_into(input, "abc  ");
    key(input, "Enter");
    expect(onSave.mock.calls).toEqual([["abc"]]);
    expect(input.value).toBe("abc  ");
    blur(input);
    expect(onSave.mock.calls).toEqual([["abc"], ["abc"]]);
  });

  it("saves nothing when the text equals the value, and follows a new value", () => {
    const { input, onSave } = mount("abc");
    blur(input);
    key(input, "Enter");
    expect(onSave).not.toHaveBeenCalled();
    type_into(input, "typed");
    view!.rerender(createElement(CommitInput, { value: "stored", onSave }));
    expect(input.value).toBe("stored");
    blur(input);
    expect(onSave).not.toHaveBeenCalled();
  });
});

describe("run_with_toast", () => {
  it("toasts the success text, or nothing without one, and answers true", async () => {
    const toasts: string[] = [];
    expect(await run_with_toast(async () => 3, (t) => toasts.push(t), (n) => `已导入 ${n} 条`)).toBe(true);
    expect(await run_with_toast(async () => 3, (t) => toasts.push(t))).toBe(true);
    expect(toasts).toEqual(["已导入 3 条"]);
  });

  it("toasts the error text of a failure and answers false without throwing", async () => {
    const toasts: string[] = [];
    const success = vi.fn(() => "done");
    const ok = await run_with_toast(
      () => Promise.reject("Command backup_now not found"),
      (t) => toasts.push(t),
      success,
    );
    expect(ok).toBe(false);
    expect(success).not.toHaveBeenCalled();
    expect(toasts).toEqual(["Command backup_now not found"]);
  });
});

describe("pick_folder", () => {
  it("asks for one folder and gives the path, or null when cancelled", async () => {
    const shell = installFakeShell();
    shell.answers.set("plugin:dialog|open", { value: "/home/u/Pictures" });
    expect(await pick_folder()).toBe("/home/u/Pictures");
    expect(shell.calls[0].args).toMatchObject({ directory: true, multiple: false });
    shell.answers.set("plugin:dialog|open", { value: null });
    expect(await pick_folder()).toBeNull();
    shell.answers.set("plugin:dialog|open", { value: ["/a", "/b"] });
    expect(await pick_folder()).toBeNull();
  });

  it("passes a refused dialog on", async () => {
    const shell = installFakeShell();
    shell.answers.set("plugin:dialog|open", { error: "not allowed" });
    await expect(pick_folder()).rejects.toBe("not allowed");
  });
});

describe("choices", () => {
  it("report the chosen option again when it is clicked again", () => {
    const onChange = vi.fn();
    const options = [
      { value: "ask", title: "询问", desc: "d" },
      { value: "off", title: "关闭" },
    ];
    view = render(
      createElement("div", null, [
        createElement(ChoiceList, { key: "c", value: "ask", options, onChange }),
        createElement(SegmentedControl, {
          key: "s",
          value: "dark",
          options: [
            { value: "light", label: "浅色", icon: "sun" },
            { value: "dark", label: "深色" },
          ],
          onChange,
        }),
      ]),
    );
    const choices = view.container.querySelectorAll<HTMLButtonElement>("button.choice");
    expect([...choices].map((b) => b.className)).toEqual(["row choice on", "row choice"]);
    expect(choices[1].querySelector(".row-desc")).toBeNull();
    const segments = view.container.querySelectorAll<HTMLButtonElement>(".segmented button");
    expect([...segments].map((b) => [b.className, b.textContent, !!b.querySelector("svg")])).toEqual([
      ["", "浅色", true],
      ["on", "深色", false],
    ]);
    act(() => choices[0].click());
    act(() => segments[1].click());
    expect(onChange.mock.calls).toEqual([["ask"], ["dark"]]);
  });

  it("switch reports the opposite state and shows it", () => {
    const onChange = vi.fn();
    view = render(createElement(Switch, { on: true, onChange, disabled: false }));
    const button = view.container.querySelector("button")!;
    expect([button.getAttribute("role"), button.getAttribute("aria-checked"), button.className]).toEqual([
      "switch",
      "true",
      "switch on",
    ]);
    act(() => button.click());
    expect(onChange.mock.calls).toEqual([[false]]);
  });
});

describe("groups and rows", () => {
  it("leave out the heading, footer and control they were not given", () => {
    view = render(
      createElement(SettingsGroup, { title: "媒体", footer: "说明" }, [
        createElement(SettingsRow, { key: "a", title: "A", desc: "d" }, createElement("i")),
        createElement(SettingsRow, { key: "b", title: "B" }),
      ]),
    );
    const group = view.container.querySelector("section.group")!;
    expect(group.querySelector("h2")?.textContent).toBe("媒体");
    expect(group.querySelector("p.group-footer")?.textContent).toBe("说明");
    const rows = group.querySelectorAll(".group-card > .row");
    expect(rows[0].querySelector(".row-control i")).not.toBeNull();
    expect(rows[1].querySelector(".row-control")).toBeNull();
    expect(rows[1].querySelector(".row-desc")).toBeNull();
    view.rerender(createElement(SettingsGroup, null, "x"));
    expect(view.container.querySelector("h2")).toBeNull();
    expect(view.container.querySelector(".group-footer")).toBeNull();
  });
});
