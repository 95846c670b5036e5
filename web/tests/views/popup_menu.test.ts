import { act, createElement } from "react";
import { describe, expect, it, vi } from "vitest";
import { PopupMenu } from "../../main/views/PopupMenu";
import { render, texts } from "./render";

describe("PopupMenu", () => {
  it("closes before the chosen action and on a press outside, not inside", () => {
    const order: string[] = [];
    const onClose = vi.fn(() => order.push("close"));
    const entries = [
      { label: "打开原文", icon: "external" as const, action: () => order.push("open") },
      { label: "删除", icon: "trash" as const, danger: true, action: () => order.push("delete") },
    ];
    const view = render(createElement(PopupMenu, { entries, onClose }));
    const menu = view.container.querySelector(".menu")!;
    expect(texts(menu, "button")).toEqual(["打开原文", "删除"]);
    expect(menu.querySelector("button.danger")?.textContent).toBe("删除");
    act(() => void menu.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(onClose).not.toHaveBeenCalled();
    act(() => (menu.querySelectorAll("button")[1] as HTMLElement).click());
    expect(order).toEqual(["close", "delete"]);
    act(() => void document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(onClose).toHaveBeenCalledTimes(2);
    view.unmount();
  });
});
