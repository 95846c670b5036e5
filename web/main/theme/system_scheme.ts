// The system's colour scheme, and the one watcher that re-applies a skin when it changes.

const dark_query = "(prefers-color-scheme: dark)";

let listener: () => void = () => {};
let watched: MediaQueryList | null = null;

/** True when the system prefers a dark colour scheme now. */
export function system_prefers_dark(): boolean {
  return window.matchMedia?.(dark_query).matches ?? false;
}

/** Sets what a change of the system's scheme calls while the watcher is on. */
export function on_system_scheme_change(handler: () => void): void {
  listener = handler;
}

function changed(): void {
  listener();
}

/** Starts (on) or stops (off) watching the system's colour scheme; a repeat does nothing. */
export function watch_system_scheme(on: boolean): void {
  if (on && !watched) {
    if (!window.matchMedia) return;
    watched = window.matchMedia(dark_query);
    watched.addEventListener("change", changed);
  } else if (!on && watched) {
    watched.removeEventListener("change", changed);
    watched = null;
  }
}
