// Renders one element into a fresh container for a view test.
import { act, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import { set_ui_language } from "../../main/i18n/language";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
// The views are written in Chinese; tests read them so unless they choose English.
set_ui_language("zh-Hans");

export function render(element: ReactElement) {
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  act(() => root.render(element));
  return {
    container,
    rerender: (next: ReactElement) => act(() => root.render(next)),
    unmount: () => {
      act(() => root.unmount());
      container.remove();
    },
  };
}

export function texts(container: ParentNode, selector: string): string[] {
  return [...container.querySelectorAll(selector)].map((node) => node.textContent ?? "");
}
