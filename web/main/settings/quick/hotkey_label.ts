// The shortcut text as the user reads it: "Ctrl + Shift + S", or "⌘⇧S" on macOS.
import { translate_text } from "../../i18n/translate";
import { is_mac } from "../../platform";

const mac_glyphs: Readonly<Record<string, string>> = {
  CommandOrControl: "⌘",
  Shift: "⇧",
  Alt: "⌥",
  Control: "⌃",
};

export function hotkey_label(value: string | null | undefined, mac = is_mac): string {
  if (!value) return translate_text("未设置");
  const parts = value.split("+");
  if (mac) return parts.map((part) => mac_glyphs[part] ?? part).join("");
  return parts.map((part) => (part === "CommandOrControl" ? "Ctrl" : part)).join(" + ");
}
