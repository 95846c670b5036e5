// Mounts one item viewer over the fake bridge and reads what it shows and sends.
import { act, createElement } from "react";
import { vi } from "vitest";
import type { Item } from "../../main/api/library_types";
import { ItemViewer, type ItemViewerProps } from "../../main/viewer/ItemViewer";
import { installFakeShell } from "../fake-shell";
import { settle } from "../foundations/render_hook";
import { render, texts } from "../views/render";

export function mount_viewer(item: Item, props: Partial<ItemViewerProps> = {}) {
  const shell = installFakeShell();
  const all: ItemViewerProps = {
    item,
    settings: { commentsEnabled: true },
    folders: ["收件箱", "读书"],
    onClose: vi.fn(),
    onToast: vi.fn(),
    ...props,
  };
  const view = render(createElement(ItemViewer, all));
  const c = view.container;
  const button = (label: string) => {
    const found = [...c.querySelectorAll("button")].find(
      (b) => b.textContent === label || b.getAttribute("aria-label") === label,
    );
    if (!found) throw new Error(`no button ${label}`);
    return found as HTMLButtonElement;
  };
  return {
    shell,
    props: all,
    container: c,
    rerender: (next: Item) => view.rerender(createElement(ItemViewer, { ...all, item: next })),
    unmount: view.unmount,
    button,
    has_button: (label: string) => texts(c, "button").includes(label),
    click: async (label: string) => {
      act(() => button(label).click());
      await settle();
    },
    key: (key: string, target: EventTarget = document.body) =>
      act(() => void target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }))),
    commands: () =>
      shell.calls
        .filter((call) => !call.cmd.startsWith("plugin:event"))
        .map((call) => [call.cmd, call.args]),
    menu: () => texts(c, ".menu button"),
    counter: () => c.querySelector(".viewer-media .tag.right")?.textContent ?? null,
  };
}
