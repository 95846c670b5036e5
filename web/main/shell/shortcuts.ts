// The main page's keyboard shortcuts: Control or ⌘ with a page number or "," switches pages.
import { useEffect, useRef } from "react";
import { page_table, type PageId } from "./pages";

export type ShortcutAction = { kind: "page"; page: PageId } | { kind: "focus-omnibox" };

/** The action of a key value pressed with Control or ⌘; null for every other key. */
export function shortcut_action(key: string): ShortcutAction | null {
  if (key === "k") return { kind: "focus-omnibox" };
  if (key === ",") return { kind: "page", page: "settings" };
  const number = ["1", "2", "3", "4"].indexOf(key);
  if (number >= 0) return { kind: "page", page: page_table[number].id };
  return null;
}

/** Listens on the window for the life of the component, also while a text field has the focus. */
export function use_shortcuts(on_action: (action: ShortcutAction) => void): void {
  const latest = useRef(on_action);
  useEffect(() => {
    latest.current = on_action;
  });
  useEffect(() => {
    const listener = (event: KeyboardEvent) => {
      if (!event.ctrlKey && !event.metaKey) return;
      const action = shortcut_action(event.key);
      if (!action) return;
      event.preventDefault();
      latest.current(action);
    };
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, []);
}
