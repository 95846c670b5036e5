// The viewer's window keys: Escape, the left and right arrows for media, up and down for items.
import { useLayoutEffect, useRef } from "react";

export type KeyAction = "escape" | "previous-media" | "next-media" | "previous-item" | "next-item";

const actions: Readonly<Record<string, KeyAction>> = {
  Escape: "escape",
  ArrowLeft: "previous-media",
  ArrowRight: "next-media",
  ArrowUp: "previous-item",
  ArrowDown: "next-item",
};

const typing_elements = new Set(["INPUT", "SELECT", "TEXTAREA"]);

/** What a key press does; null for other keys and for presses inside a text field or selector. */
export function key_action(key: string, target: EventTarget | null): KeyAction | null {
  if (target instanceof Element && typing_elements.has(target.tagName)) return null;
  return actions[key] ?? null;
}

/**
 * Listens on the whole window while mounted; the key's default action is left alone. The listener
 * is in place when the viewer is drawn: a viewer whose code came in late is drawn outside an input
 * event, and an ordinary effect would run only after the paint, leaving keys pressed on the drawn
 * viewer unheard.
 */
export function use_viewer_keys(on_action: (action: KeyAction) => void): void {
  const latest = useRef(on_action);
  latest.current = on_action;
  useLayoutEffect(() => {
    const press = (event: KeyboardEvent) => {
      const action = key_action(event.key, event.target);
      if (action) latest.current(action);
    };
    window.addEventListener("keydown", press);
    return () => window.removeEventListener("keydown", press);
  }, []);
}
