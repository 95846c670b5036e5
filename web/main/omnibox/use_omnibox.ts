// The shell's capture roads outside the views: the omnibox, the clipboard suggestion and the
// tessary: links, with the one capture action they end in.
import { useCallback, useEffect, useMemo, useRef } from "react";
import { command_api } from "../api/command_api";
import type { Item } from "../api/library_types";
import type { Settings } from "../api/settings_types";
import { error_text, translate_text } from "../i18n/translate";
import { omnibox_candidate } from "./candidate";
import { use_clipboard_suggestion } from "./clipboard_suggestion";
import { handle_deep_link } from "./deep_link";
import { use_deep_links } from "./use_deep_links";

export interface OmniboxShell {
  items: readonly Item[];
  settings: Settings | null;
  setQuery: (query: string) => void;
  /** Shows the Notes page; the folder scope stays. */
  showNotes: () => void;
  showToast: (text: string) => void;
}

/**
 * Runs a capture command for the page: on success the toast "已加入采集", an empty query and the
 * Notes page; on failure the toast of its error. Never rejects.
 */
export async function capture_for_page(
  run: () => Promise<unknown>,
  shell: Pick<OmniboxShell, "setQuery" | "showNotes" | "showToast">,
): Promise<void> {
  try {
    await run();
    shell.showToast(translate_text("已加入采集"));
    shell.setQuery("");
    shell.showNotes();
  } catch (error) {
    shell.showToast(error_text(error));
  }
}

export function use_omnibox({ items, settings, setQuery, showNotes, showToast }: OmniboxShell) {
  const input_ref = useRef<HTMLInputElement | null>(null);
  const handled = useRef(new Set<string>());
  const suggestion = use_clipboard_suggestion();

  const capture_from_page = useCallback(
    (text: string) =>
      capture_for_page(() => command_api.capture(text), { setQuery, showNotes, showToast }),
    [setQuery, showNotes, showToast],
  );
  const save_text = useCallback(
    (text: string) =>
      capture_for_page(() => command_api.captureShortcut(text), {
        setQuery,
        showNotes,
        showToast,
      }),
    [setQuery, showNotes, showToast],
  );

  const candidate = useMemo(
    () => omnibox_candidate(settings, suggestion, items),
    [settings, suggestion, items],
  );
  useEffect(() => {
    if (candidate !== null) setQuery(candidate);
  }, [candidate, suggestion, setQuery]);

  use_deep_links((text) =>
    handle_deep_link(text, handled.current, {
      capture: (url) => void capture_from_page(url),
      save_text: (value) => void save_text(value),
    }),
  );

  const focus = useCallback(() => input_ref.current?.focus(), []);
  return { input_ref, capture_from_page, focus };
}
