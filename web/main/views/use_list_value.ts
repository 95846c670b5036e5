// A value worked out from the whole item list, worked out again only when an item it reads
// changed. A new list keeps the objects of the items that did not change, so an entry that is the
// same object as before needs no look; an entry in its place that is another object is compared
// on the fields the value reads.
import { useRef } from "react";
import type { Item } from "../api/library_types";

/** True when `derive` would see no difference between the two versions of an item. */
export type SameFor = (a: Item, b: Item) => boolean;

/** An item replaced in place: [before, after]. */
export type Replaced = readonly [Item, Item];

/**
 * The items of `next` that replace one of `previous` in the same place and differ for `same`;
 * null when the lists are not of the same length, or more items than `most` differ.
 */
export function replaced_items(
  previous: readonly Item[],
  next: readonly Item[],
  same: SameFor,
  most = 64,
): Replaced[] | null {
  if (previous.length !== next.length) return null;
  const replaced: Replaced[] = [];
  if (previous === next) return replaced;
  for (let at = 0; at < next.length; at++) {
    const a = previous[at];
    const b = next[at];
    if (a !== b && !same(a, b)) {
      if (replaced.length === most) return null;
      replaced.push([a, b]);
    }
  }
  return replaced;
}

/**
 * `derive(items)`, kept while the list changes only in what `same` overlooks and `key` holds.
 * With `update`, a few items replaced in place are counted into the last value instead (null
 * from it: work the value out anew).
 */
export function use_list_value<T>(
  items: readonly Item[],
  derive: (items: readonly Item[]) => T,
  same: SameFor,
  key: unknown = null,
  update?: (value: T, replaced: readonly Replaced[]) => T | null,
): T {
  const last = useRef<{ items: readonly Item[]; key: unknown; value: T } | null>(null);
  const held = last.current;
  const replaced = held && held.key === key ? replaced_items(held.items, items, same) : null;
  let value: T;
  if (held === null || replaced === null) value = derive(items);
  else if (replaced.length === 0) value = held.value;
  else value = (update && update(held.value, replaced)) ?? derive(items);
  last.current = { items, key, value };
  return value;
}

export const same_collection: SameFor = (a, b) => a.collection === b.collection;
