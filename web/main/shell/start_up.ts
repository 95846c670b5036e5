// What the main page sets up once, before the shell is drawn: the platform class on the html
// element and the rule for the browser's context menu.
import { is_mac, is_narrow_mobile } from "../platform";

/** The browser's menu is kept for text fields, editable elements and selected text. */
export function allows_native_menu(target: EventTarget | null): boolean {
  if (target instanceof Element && target.closest('input, textarea, [contenteditable="true"]'))
    return true;
  return (window.getSelection()?.toString() ?? "") !== "";
}

export function start_page_frame(): void {
  const root = document.documentElement;
  root.classList.add(is_mac ? "mac" : "win");
  if (is_narrow_mobile) {
    root.classList.add("mobile");
    const prevent = (event: Event) => event.preventDefault();
    document.addEventListener("gesturestart", prevent);
    document.addEventListener("gesturechange", prevent);
  }
  document.addEventListener("contextmenu", (event) => {
    if (!allows_native_menu(event.target)) event.preventDefault();
  });
}
