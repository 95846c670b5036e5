// A value worked out from the whole item list, worked out again only when an item it reads
// changed. A new list keeps the objects of the items that did not change, so an entry that is the
// same object as before needs no look; an entry in its place that is another object is compared
// on the fields the value reads.
import { useRef } from "react";
import type { Item } from "../api/library_types";

/** True when `derive` would see no difference between the two versions of an item. */
export type SameFor = (a: Item, b: Item) => boolean;

/** True when `next` differs from `previous` only in items that `same` finds alike. */
export function alike_lists(previous: readonly Item[], next: readonly Item[], same: SameFor): boolean {
  if (previous === next) return true;
  if (previous.length !== next.length) return false;
  for (let at = 0; at < next.length; at++) {
    const a = previous[at];
    const b = next[at];
    if (a !== b && !same(a, b)) return false;
  }
  return true;
}

/** `derive(items)`, kept while the list changes only in what `same` overlooks and `key` holds. */
export function use_list_value<T>(
  items: readonly Item[],
  derive: (items: readonly Item[]) => T,
  same: SameFor,
  key: unknown = null,
): T {
  const last = useRef<{ items: readonly Item[]; key: unknown; value: T } | null>(null);
  const held = last.current;
  if (held === null || held.key !== key || !alike_lists(held.items, items, same))
    last.current = { items, key, value: derive(items) };
  else held.items = items;
  return last.current!.value;
}

export const same_collection: SameFor = (a, b) => a.collection === b.collection;
