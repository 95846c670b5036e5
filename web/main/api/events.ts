// The back-end events the main page listens to. Each function subscribes the handler and
// resolves to the function that ends the subscription.
import { listen, type UnlistenFn } from "../../shared/event";
import type { ClipboardChange } from "./library_types";
import { type LibraryChange, read_change } from "./list_change";

export type { UnlistenFn };

/** The handler receives what changed; a payload it cannot read stands for a change of all. */
export function on_library_changed(handler: (change: LibraryChange) => void): Promise<UnlistenFn> {
  return listen("library-changed", (event) => handler(read_change(event.payload)));
}

export function on_settings_changed(handler: () => void): Promise<UnlistenFn> {
  return listen("settings-changed", () => handler());
}

/** The handler receives the notice's text, untranslated. */
export function on_notice(handler: (text: string) => void): Promise<UnlistenFn> {
  return listen<string>("notice", (event) => handler(event.payload));
}

/** The handler receives the id of the item to open. */
export function on_open_item(handler: (id: string) => void): Promise<UnlistenFn> {
  return listen<string>("open-item", (event) => handler(event.payload));
}

export function on_clipboard_changed(
  handler: (change: ClipboardChange) => void,
): Promise<UnlistenFn> {
  return listen<ClipboardChange>("clipboard-changed", (event) => handler(event.payload));
}

/**
 * Ends a subscription made at mount, at unmount: waits for the end function, also when the
 * subscription is still being made, and ignores a failure to end it.
 */
export function end_subscription(subscription: Promise<UnlistenFn>): void {
  subscription.then(
    (unlisten) => unlisten().catch((error) => console.error(error)),
    () => {},
  );
}
