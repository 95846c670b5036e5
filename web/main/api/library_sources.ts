// The data sources of library state: the item list and the library figures. The figures are read
// at mount and again on every "library-changed", each reply replacing the held value. The list is
// read whole at mount; after that each change is read by the ids it names, or whole when the
// whole library may have changed; a whole reply is read off the page's main thread and only what
// changed reaches the page (list_source.ts).
import { useEffect, useState } from "react";
import { command_api } from "./command_api";
import { end_subscription, on_library_changed } from "./events";
import type { Item, LibraryInfo } from "./library_types";
import { open_list_source } from "./list_source";

function use_library_read<T>(read: () => Promise<T>, initial: T): T {
  const [value, setValue] = useState<T>(initial);
  useEffect(() => {
    let mounted = true;
    // Reads may end out of order (a large reply is read on its own): a reply older than the one
    // already shown is dropped.
    let started = 0;
    let shown = 0;
    // A failed read keeps the last value; the next "library-changed" tries again.
    const load = (): void => {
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
    const subscription = on_library_changed(() => load());
    subscription.catch((error) => console.error(error));
    return () => {
      mounted = false;
      end_subscription(subscription);
    };
  }, [read]);
  return value;
}

const no_items: Item[] = [];

/**
 * The item list, newest first; empty until the first reply. A new list keeps the objects of the
 * items that did not change, so that what is worked out per item can be kept by item.
 */
export function use_items(): Item[] {
  const [items, setItems] = useState<Item[]>(no_items);
  useEffect(() => {
    const source = open_list_source(setItems);
    source.read();
    const subscription = on_library_changed(source.changed);
    subscription.catch((error) => console.error(error));
    return () => {
      source.close();
      end_subscription(subscription);
    };
  }, []);
  return items;
}

/** The library figures; null until the first reply. */
export function use_library_info(): LibraryInfo | null {
  return use_library_read<LibraryInfo | null>(command_api.libraryInfo, null);
}
