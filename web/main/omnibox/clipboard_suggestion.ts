// The clipboard suggestion: the clipboard text read at mount, then each one the watcher reports.
import { useEffect, useState } from "react";
import { command_api } from "../api/command_api";
import { end_subscription, on_clipboard_changed } from "../api/events";
import type { ClipboardChange } from "../api/library_types";
import { first_url } from "../lib/links";
import type { ClipboardSuggestion } from "./candidate";

/** Reads the clipboard now: its trimmed text as a suggestion, null when empty or unreadable. */
export async function refresh_clipboard_suggestion(): Promise<ClipboardSuggestion> {
  try {
    const text = ((await command_api.clipboardText()) ?? "").trim();
    return text === "" ? null : { text, url: first_url(text), known: false };
  } catch {
    return null;
  }
}

/** A reported clipboard text as it came, or null when it is blank. */
export function reported_suggestion(change: ClipboardChange): ClipboardSuggestion {
  return change.text.trim() === "" ? null : change;
}

export function use_clipboard_suggestion(): ClipboardSuggestion {
  const [suggestion, setSuggestion] = useState<ClipboardSuggestion>(null);
  useEffect(() => {
    let mounted = true;
    let reported = false;
    const subscription = on_clipboard_changed((change) => {
      reported = true;
      setSuggestion(reported_suggestion(change));
    });
    subscription.catch((error) => console.error(error));
    // A hidden page reads nothing; a report that came first is newer than the read.
    if (document.visibilityState === "visible") {
      refresh_clipboard_suggestion().then((read) => {
        if (mounted && !reported) setSuggestion(read);
      });
    }
    return () => {
      mounted = false;
      end_subscription(subscription);
    };
  }, []);
  return suggestion;
}
