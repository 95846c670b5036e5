// Counts a list by a key: most frequent first, ties in the order each key first occurs. A count
// keeps the tally it was made from, so that a few entries added or removed can be counted in and
// out of it without a walk of the whole list.

export interface KeyCount {
  key: string;
  count: number;
}

const tallies = new WeakMap<readonly KeyCount[], Map<string, number>>();

/** The keys of `tally` in the order each first occurs in `list`; the walk ends at the last one. */
export function first_occurrence<T>(
  list: readonly T[],
  key_of: (entry: T) => string,
  tally: ReadonlyMap<string, unknown>,
): string[] {
  const order = new Set<string>();
  for (let at = 0; at < list.length && order.size < tally.size; at++) {
    const key = key_of(list[at]);
    if (tally.has(key)) order.add(key);
  }
  return [...order];
}

function counted(tally: Map<string, number>, order: Iterable<string>): KeyCount[] {
  // The sort is stable, so ties stay in first-occurrence order.
  const counts = [...order].map((key) => ({ key, count: tally.get(key)! }));
  counts.sort((a, b) => b.count - a.count);
  tallies.set(counts, tally);
  return counts;
}

export function count_by_key<T>(list: readonly T[], key_of: (entry: T) => string): KeyCount[] {
  const tally = new Map<string, number>();
  for (const entry of list) {
    const key = key_of(entry);
    tally.set(key, (tally.get(key) ?? 0) + 1);
  }
  // Map keeps first-occurrence order.
  return counted(tally, tally.keys());
}

/** A copy of `tally` with `removed` counted out and `added` counted in; a key counted to 0 goes. */
export function retallied<T>(
  tally: ReadonlyMap<string, number>,
  key_of: (entry: T) => string,
  added: readonly T[],
  removed: readonly T[],
): Map<string, number> {
  const next = new Map(tally);
  const by = (entry: T, step: number) => {
    const key = key_of(entry);
    const count = (next.get(key) ?? 0) + step;
    if (count === 0) next.delete(key);
    else next.set(key, count);
  };
  for (const entry of removed) by(entry, -1);
  for (const entry of added) by(entry, 1);
  return next;
}

/**
 * `count_by_key(list, key_of)` from an earlier count after `added` joined and `removed` left the
 * list; null for a count not made here.
 */
export function recount_by_key<T>(
  counts: readonly KeyCount[],
  list: readonly T[],
  key_of: (entry: T) => string,
  added: readonly T[],
  removed: readonly T[],
): KeyCount[] | null {
  const last = tallies.get(counts);
  if (!last) return null;
  const tally = retallied(last, key_of, added, removed);
  return counted(tally, first_occurrence(list, key_of, tally));
}
