// The tessary: links handed to the program: those it was started with, and those opened later.
import { getCurrentDeepLinks, listen, type UnlistenFn } from "../../shared/event";

/** The links the program was started with, or null. */
export function current_deep_links(): Promise<string[] | null> {
  return getCurrentDeepLinks();
}

/** The handler receives the links of each report, in order. */
export function on_deep_links(handler: (urls: string[]) => void): Promise<UnlistenFn> {
  return listen<string[]>("deep-link://new-url", (event) => handler(event.payload));
}
