// The folders an item can be moved to: the inbox first, then every folder that holds an item, in
// list order, each once. The choices keep the number of items in each folder, so that a few items
// added or removed are counted in and out without a walk of the whole list.
import type { Item } from "../api/library_types";
import { first_occurrence, retallied } from "../shell/count_by_key";
import type { ListDelta } from "./use_list_value";

export const inbox = "收件箱";

const tallies = new WeakMap<readonly string[], Map<string, number>>();
const folder_of = (item: Item) => item.collection;

function choices(tally: Map<string, number>, order: Iterable<string>): string[] {
  const names = [...new Set<string>([inbox, ...order])];
  tallies.set(names, tally);
  return names;
}

export function folder_choices(items: readonly Item[]): string[] {
  const tally = new Map<string, number>();
  for (const item of items) tally.set(item.collection, (tally.get(item.collection) ?? 0) + 1);
  return choices(tally, tally.keys());
}

/** The choices of `items` from those of the list before `delta`; null for choices not made here. */
export function updated_folder_choices(
  names: readonly string[],
  delta: ListDelta,
  items: readonly Item[],
): string[] | null {
  const last = tallies.get(names);
  if (!last) return null;
  const tally = retallied(last, folder_of, delta.added, delta.removed);
  return choices(tally, first_occurrence(items, folder_of, tally));
}
