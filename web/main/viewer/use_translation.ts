// The translation shown under an item's text: asked for on each show, forgotten on hide.
import { useState } from "react";
import { command_api } from "../api/command_api";
import type { Item } from "../api/library_types";
import type { TranslateTarget } from "../api/service_types";
import { error_text } from "../i18n/translate";
import { is_english } from "../i18n/language";

export interface Translation {
  /** The translated text, or null when none is shown. */
  text: string | null;
  translating: boolean;
  /** Hides a shown translation, else asks for one. */
  toggle(): void;
}

export function translation_target(): TranslateTarget {
  return is_english() ? "en" : "zh";
}

export function use_translation(
  item: Pick<Item, "title" | "text">,
  on_toast: (text: string) => void,
): Translation {
  const [text, setText] = useState<string | null>(null);
  const [translating, setTranslating] = useState(false);
  const toggle = () => {
    if (text !== null) {
      setText(null);
      return;
    }
    if (translating) return;
    setTranslating(true);
    command_api
      .translate(`${item.title}\n\n${item.text}`, translation_target())
      .then(
        (reply) => setText(reply),
        (error: unknown) => on_toast(error_text(error)),
      )
      .finally(() => setTranslating(false));
  };
  return { text, translating, toggle };
}
