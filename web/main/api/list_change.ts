// What one "library-changed" says changed, and the item list with such a change applied: the items
// named are dropped, and the ones read back by id are put in their places, so that the page reads
// only the items a change touched.
import type { Item } from "./library_types";

/**
 * The payload of "library-changed": the ids of the items added or changed, the ids of those
 * removed, or `all` when the whole library may have changed (the lists are then empty).
 */
export interface LibraryChange {
  all: boolean;
  ids: string[];
  removed: string[];
}

export const whole_change: LibraryChange = Object.freeze({ all: true, ids: [], removed: [] }) as LibraryChange;

const is_texts = (value: unknown): value is string[] =>
  Array.isArray(value) && value.every((entry) => typeof entry === "string");

/** The change an event's payload names; one the page cannot read stands for a change of all. */
export function read_change(payload: unknown): LibraryChange {
  if (typeof payload !== "object" || payload === null) return whole_change;
  const { all, ids, removed } = payload as Record<string, unknown>;
  if (typeof all !== "boolean" || !is_texts(ids) || !is_texts(removed)) return whole_change;
  return all ? whole_change : { all, ids, removed };
}

/** One change that covers both, `later` after `earlier`: the ids of each, each once. */
export function merge_changes(earlier: LibraryChange, later: LibraryChange): LibraryChange {
  if (earlier.all || later.all) return whole_change;
  const union = (a: string[], b: string[]) => [...new Set([...a, ...b])];
  return { all: false, ids: union(earlier.ids, later.ids), removed: union(earlier.removed, later.removed) };
}

// A time of the list as [milliseconds of its whole seconds, nanoseconds within the second]: the
// texts carry up to nine digits of fraction, more than a millisecond count holds.
function time_parts(text: string): [number, number] {
  const parts = /^(.*T\d\d:\d\d:\d\d)(?:[.,](\d+))?(.*)$/.exec(text);
  if (!parts) return [Date.parse(text), 0];
  return [Date.parse(parts[1] + parts[3]), Number((parts[2] ?? "").padEnd(9, "0").slice(0, 9))];
}

/** Below zero when `a` is the earlier time, above zero when it is the later one. */
export function compare_times(a: string, b: string): number {
  if (a === b) return 0;
  const [a_ms, a_ns] = time_parts(a);
  const [b_ms, b_ns] = time_parts(b);
  return a_ms !== b_ms ? a_ms - b_ms : a_ns - b_ns;
}

// The first place at or after `from` whose item is older than `time` (the list is newest first).
function first_older(list: readonly Item[], time: string, from: number): number {
  let low = from;
  let high = list.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (compare_times(list[middle].createdAt, time) < 0) high = middle;
    else low = middle + 1;
  }
  return low;
}

// What each list made by patch_by_ids differs by from the list it was made from, so that the
// views that count the list can count the change in without a walk of the whole list.
interface PatchMade {
  from: readonly Item[];
  /** The entries dropped, then the items put in (in their places or before older ones). */
  removed: Item[];
  added: Item[];
}

const patches_made = new WeakMap<readonly Item[], PatchMade>();

/**
 * When `next` was made from `previous` by patch_by_ids: the entries it dropped and the items it
 * put in (an item changed in its place is among both); null otherwise.
 */
export function patch_between(
  previous: readonly Item[],
  next: readonly Item[],
): { removed: readonly Item[]; added: readonly Item[] } | null {
  const made = patches_made.get(next);
  return made && made.from === previous ? made : null;
}

/**
 * `list` (newest first) after a change: every entry of an id in `named` is dropped, and each item
 * of `returned` (the named items as they are now) is put in its place. An item whose time did not
 * change stays where it was; the others go before the first older item. Entries not named keep
 * their objects; a change that touches nothing gives back `list` itself.
 */
export function patch_by_ids(
  list: readonly Item[],
  named: ReadonlySet<string>,
  returned: readonly Item[],
): readonly Item[] {
  if (named.size === 0) return list;
  // The places of the entries named, found in one walk by index.
  const places: number[] = [];
  for (let at = 0; at < list.length; at++) if (named.has(list[at].id)) places.push(at);
  if (places.length === 0 && returned.length === 0) return list;
  const entries = new Map<string, { createdAt: string; count: number }>();
  for (const at of places) {
    const item = list[at];
    const entry = entries.get(item.id);
    if (entry) entry.count += 1;
    else entries.set(item.id, { createdAt: item.createdAt, count: 1 });
  }
  const returned_ids = new Map<string, number>();
  for (const item of returned) returned_ids.set(item.id, (returned_ids.get(item.id) ?? 0) + 1);

  const in_place = new Map<string, Item>();
  const placed: Item[] = [];
  for (const item of returned) {
    if (!named.has(item.id)) continue;
    const entry = entries.get(item.id);
    const same_place =
      entry?.count === 1 && returned_ids.get(item.id) === 1 && entry.createdAt === item.createdAt;
    if (same_place) in_place.set(item.id, item);
    else placed.push(item);
  }
  // The list is copied in runs between the entries named, a copy of a run being far cheaper than
  // an item at a time over a large list.
  const runs: (readonly Item[])[] = [];
  let from = 0;
  for (const at of places) {
    runs.push(list.slice(from, at));
    const now = in_place.get(list[at].id);
    if (now) runs.push([now]);
    from = at + 1;
  }
  let next = places.length === 0 ? list : joined([...runs, list.slice(from)]);
  if (placed.length > 0) {
    // Newest first, as the list; items of one time stay in the order they came in.
    placed.sort((a, b) => compare_times(b.createdAt, a.createdAt));
    const pieces: (readonly Item[])[] = [];
    from = 0;
    for (const item of placed) {
      const at = first_older(next, item.createdAt, from);
      pieces.push(next.slice(from, at), [item]);
      from = at;
    }
    pieces.push(next.slice(from));
    next = joined(pieces);
  }
  if (next === list) return list;
  patches_made.set(next, {
    from: list,
    removed: places.map((at) => list[at]),
    added: [...in_place.values(), ...placed],
  });
  return next;
}

// The page's engine copies a concat of one array whole, but takes the entries of a concat of
// several one at a time: the runs are joined two by two.
function joined(runs: readonly (readonly Item[])[]): Item[] {
  let level = runs.filter((run) => run.length > 0);
  if (level.length === 0) return [];
  while (level.length > 1) {
    const pairs: (readonly Item[])[] = [];
    for (let at = 0; at < level.length; at += 2)
      pairs.push(at + 1 < level.length ? level[at].concat(level[at + 1]) : level[at]);
    level = pairs;
  }
  return level[0] as Item[];
}
