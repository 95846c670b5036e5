// The data sources of library state: the item list and the library figures. Each reads its
// command at mount and again on every "library-changed"; each reply replaces the held value.
import { useEffect, useState } from "react";
import { command_api } from "./command_api";
import { end_subscription, on_library_changed } from "./events";
import type { Item, LibraryInfo } from "./library_types";

function use_library_read<T>(read: () => Promise<T>, initial: T): T {
  const [value, setValue] = useState<T>(initial);
  useEffect(() => {
    let mounted = true;
    // Reads may end out of order (a large reply is read on its own): a reply older than the one
    // already shown is dropped.
    let started = 0;
    let shown = 0;
    // A failed read keeps the last value; the next "library-changed" tries again.
    const load = () => {
      const number = ++started;
      read().then(
        (reply) => {
          if (!mounted || number < shown) return;
          shown = number;
          setValue(reply);
        },
        (error) => console.error(error),
      );
    };
    load();
    const subscription = on_library_changed(load);
    subscription.catch((error) => console.error(error));
    return () => {
      mounted = false;
      end_subscription(subscription);
    };
  }, [read]);
  return value;
}

const no_items: Item[] = [];

/** The item list, newest first; empty until the first reply. */
export function use_items(): Item[] {
  return use_library_read(command_api.listItems, no_items);
}

/** The library figures; null until the first reply. */
export function use_library_info(): LibraryInfo | null {
  return use_library_read<LibraryInfo | null>(command_api.libraryInfo, null);
}
