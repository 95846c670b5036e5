// A value worked out from the whole item list, worked out again only when an item it reads
// changed. A new list keeps the objects of the items that did not change, so an entry that is the
// same object as before needs no look; an entry in its place that is another object is compared
// on the fields the value reads. A few items added, removed or changed are counted into the last
// value instead, when the value knows how. A list patched by id says what it changed, and is not
// walked.
import { useRef } from "react";
import type { Item } from "../api/library_types";
import { patch_between } from "../api/list_change";

/** True when `derive` would see no difference between the two versions of an item. */
export type SameFor = (a: Item, b: Item) => boolean;

/**
 * What a new list differs by; an item changed in its place is removed as before, added as after.
 */
export interface ListDelta {
  added: Item[];
  removed: Item[];
}

/**
 * What `next` differs by from `previous` for `same`: what the patch that made it says, or else
 * found in one walk of the two lists in step (an item missing from one of them is looked for a
 * few places ahead in the other); null when more than `most` items were added, removed or changed.
 */
export function list_delta(
  previous: readonly Item[],
  next: readonly Item[],
  same: SameFor,
  most = 64,
): ListDelta | null {
  const delta: ListDelta = { added: [], removed: [] };
  if (previous === next) return delta;
  const patch = patch_between(previous, next);
  if (patch) {
    // An item changed in its place only in what `same` overlooks is no change here.
    const added = new Map<string, Item[]>();
    for (const item of patch.added) added.set(item.id, [...(added.get(item.id) ?? []), item]);
    const kept = new Set<Item>();
    for (const before of patch.removed) {
      const after = added.get(before.id)?.find((item) => !kept.has(item) && same(before, item));
      if (after) kept.add(after);
      else delta.removed.push(before);
    }
    for (const item of patch.added) if (!kept.has(item)) delta.added.push(item);
    return delta.added.length + delta.removed.length > 2 * most ? null : delta;
  }
  if (Math.abs(previous.length - next.length) > most) return null;
  const over = () => delta.added.length + delta.removed.length > 2 * most;
  let i = 0;
  let j = 0;
  while (i < previous.length && j < next.length) {
    const a = previous[i];
    const b = next[j];
    if (a === b || (a.id === b.id && same(a, b))) {
      i++;
      j++;
      continue;
    }
    if (a.id === b.id) {
      delta.removed.push(a);
      delta.added.push(b);
      i++;
      j++;
    } else {
      // The nearest way to step the two lists in line again: items added before `a`, or items
      // removed before `b`.
      let step = 0;
      for (let k = 1; k <= most && step === 0; k++) {
        if (j + k < next.length && next[j + k].id === a.id) step = k;
        else if (i + k < previous.length && previous[i + k].id === b.id) step = -k;
      }
      if (step > 0) {
        for (let k = 0; k < step; k++) delta.added.push(next[j + k]);
        j += step;
      } else if (step < 0) {
        for (let k = 0; k < -step; k++) delta.removed.push(previous[i + k]);
        i -= step;
      } else {
        delta.removed.push(a);
        delta.added.push(b);
        i++;
        j++;
      }
    }
    if (over()) return null;
  }
  for (; i < previous.length; i++) delta.removed.push(previous[i]);
  for (; j < next.length; j++) delta.added.push(next[j]);
  return over() ? null : delta;
}

/** A value counted anew from its last one, the change and the new list; null: derive it anew. */
export type ListUpdate<T> = (value: T, delta: ListDelta, items: readonly Item[]) => T | null;

/**
 * `derive(items)`, kept while the list changes only in what `same` overlooks and `key` holds.
 * With `update`, a few items added, removed or changed are counted into the last value instead.
 */
export function use_list_value<T>(
  items: readonly Item[],
  derive: (items: readonly Item[]) => T,
  same: SameFor,
  key: unknown = null,
  update?: ListUpdate<T>,
): T {
  const last = useRef<{ items: readonly Item[]; key: unknown; value: T } | null>(null);
  const held = last.current;
  const delta = held && held.key === key ? list_delta(held.items, items, same) : null;
  let value: T;
  if (held === null || delta === null) value = derive(items);
  else if (delta.added.length === 0 && delta.removed.length === 0) value = held.value;
  else value = (update && update(held.value, delta, items)) ?? derive(items);
  last.current = { items, key, value };
  return value;
}

export const same_collection: SameFor = (a, b) => a.collection === b.collection;
