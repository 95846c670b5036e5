// Turns one key press into a shortcut text such as "CommandOrControl+Shift+S".
import { is_mac } from "../../platform";

export interface KeyPress {
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** The key's part of a shortcut from its physical code; null for keys a shortcut cannot end in. */
export function shortcut_key(code: string): string | null {
  const letter = /^Key([A-Z])$/.exec(code);
  if (letter) return letter[1];
  const digit = /^Digit([0-9])$/.exec(code);
  if (digit) return digit[1];
  if (/^F[0-9]+$/.test(code)) return code;
  if (code === "Space") return "Space";
  return null;
}

/** The shortcut the press makes; null without a key part or without a modifier. */
export function hotkey_from_key(press: KeyPress, mac = is_mac): string | null {
  const key = shortcut_key(press.code);
  if (key === null) return null;
  const modifiers: string[] = [];
  // The system key (Windows / Super) is never part of a shortcut outside macOS.
  if (mac ? press.metaKey : press.ctrlKey) modifiers.push("CommandOrControl");
  if (mac && press.ctrlKey) modifiers.push("Control");
  if (press.altKey) modifiers.push("Alt");
  if (press.shiftKey) modifiers.push("Shift");
  if (modifiers.length === 0) return null;
  return [...modifiers, key].join("+");
}
