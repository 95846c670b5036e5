// Which copied link the omnibox offers: a new link, in the clipboard mode that asks.
import type { ClipboardChange, Item } from "../api/library_types";
import type { Settings } from "../api/settings_types";

/** The clipboard suggestion: the last clipboard text seen, or null. */
export type ClipboardSuggestion = ClipboardChange | null;

/**
 * The suggestion's link when the settings have loaded with clipboard mode "ask" and neither the
 * back end nor the loaded item list knows the link; otherwise null.
 */
export function omnibox_candidate(
  settings: Pick<Settings, "clipboardMode"> | null,
  suggestion: ClipboardSuggestion,
  items: readonly Pick<Item, "url">[],
): string | null {
  if (!settings || settings.clipboardMode !== "ask") return null;
  const url = suggestion?.url;
  if (!url || suggestion.known) return null;
  return items.some((item) => item.url === url) ? null : url;
}
