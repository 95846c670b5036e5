// Counts a list by a key: most frequent first, ties in the order each key first occurs.

export interface KeyCount {
  key: string;
  count: number;
}

export function count_by_key<T>(list: readonly T[], key_of: (entry: T) => string): KeyCount[] {
  const counts = new Map<string, number>();
  for (const entry of list) {
    const key = key_of(entry);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  // Map keeps first-occurrence order and the sort is stable, so ties stay in that order.
  return [...counts].map(([key, count]) => ({ key, count })).sort((a, b) => b.count - a.count);
}
