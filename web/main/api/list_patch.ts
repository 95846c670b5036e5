// A new item list as the change from the list before it: the items that are new or differ, the
// keys of those that left, and the order when it is not the old one's. The reader that parses a
// reply works it out; the page applies it, keeping the objects of unchanged items, so that what
// the views derive per item stays valid for them.
import type { Item } from "./library_types";

/** The list's own name for each entry: the id, with the occurrence added after the first. */
export function list_keys(items: readonly Item[]): string[] {
  const seen = new Map<string, number>();
  return items.map((item) => {
    const before = seen.get(item.id) ?? 0;
    seen.set(item.id, before + 1);
    return before === 0 ? item.id : `${item.id}\u0000${before}`;
  });
}

export interface ListPatch {
  /** The new and changed entries, in list order. */
  keys: string[];
  items: Item[];
  removed: string[];
  /** Every key in the new order; null when the order is the old one's without the removed. */
  order: string[] | null;
}

/** True when two values read from JSON are equal throughout. */
export function same_json(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!same_json(a[i], b[i])) return false;
    return true;
  }
  if (Array.isArray(b)) return false;
  const x = a as Record<string, unknown>;
  const y = b as Record<string, unknown>;
  const names = Object.keys(x);
  if (names.length !== Object.keys(y).length) return false;
  for (const name of names) if (!(name in y) || !same_json(x[name], y[name])) return false;
  return true;
}

/** One list with its keys and its entries by key. */
export class KeyedList {
  readonly index: ReadonlyMap<string, number>;

  constructor(
    readonly items: readonly Item[] = [],
    readonly keys: readonly string[] = list_keys(items),
    index?: ReadonlyMap<string, number>,
  ) {
    if (index) this.index = index;
    else {
      const made = new Map<string, number>();
      keys.forEach((key, at) => made.set(key, at));
      this.index = made;
    }
  }

  get(key: string): Item | undefined {
    const at = this.index.get(key);
    return at === undefined ? undefined : this.items[at];
  }
}

/** The patch that turns `old` into `next`. */
export function diff_lists(old: KeyedList, next: KeyedList): ListPatch {
  const keys: string[] = [];
  const items: Item[] = [];
  let same_order = true;
  let kept = 0;
  for (let at = 0; at < next.items.length; at++) {
    const key = next.keys[at];
    const was = old.index.get(key);
    if (was === undefined) same_order = false;
    else {
      // Kept entries must come in their old order, and only entries can have left.
      if (was < kept) same_order = false;
      kept = was;
    }
    if (was === undefined || !same_json(old.items[was], next.items[at])) {
      keys.push(key);
      items.push(next.items[at]);
    }
  }
  const removed = old.keys.filter((key) => !next.index.has(key));
  return { keys, items, removed, order: same_order ? null : [...next.keys] };
}

/** `old` with the patch applied: unchanged entries keep their objects. */
export function apply_patch(old: KeyedList, patch: ListPatch): KeyedList {
  const changed = new Map<string, Item>();
  patch.keys.forEach((key, at) => changed.set(key, patch.items[at]));
  if (patch.order) {
    const items = patch.order.map((key) => changed.get(key) ?? old.get(key)!);
    return new KeyedList(items, patch.order);
  }
  if (patch.removed.length === 0) {
    // The same keys in the same places: only the changed entries are replaced.
    const items = old.items.slice();
    patch.keys.forEach((key, at) => (items[old.index.get(key)!] = patch.items[at]));
    return new KeyedList(items, old.keys, old.index);
  }
  const gone = new Set(patch.removed);
  const keys: string[] = [];
  const items: Item[] = [];
  for (let at = 0; at < old.keys.length; at++) {
    const key = old.keys[at];
    if (gone.has(key)) continue;
    keys.push(key);
    items.push(changed.get(key) ?? old.items[at]);
  }
  return new KeyedList(items, keys);
}
