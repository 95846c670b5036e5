// The searched and shown lists of the Notes and Favourites pages and the chip counts, recomputed
// only when the items, the query or the chip change.
import { useEffect, useMemo } from "react";
import type { Item } from "../api/library_types";
import { chip_table, item_matches_chip, type ChipId } from "./item_filters";
import { page_search_index } from "./search_index";
import { use_list_value, type ListDelta, type SameFor } from "./use_list_value";

// The chips read an item's state and its pictures' kinds.
const same_chips: SameFor = (a, b) =>
  a.status === b.status &&
  a.assets.length === b.assets.length &&
  a.assets.every((asset, at) => asset.kind === b.assets[at].kind);

export interface ChipCount {
  id: ChipId;
  label: string;
  count: number;
}

// The count of every chip, "失败" at 0 too, kept by the counts made from it.
const tallies = new WeakMap<readonly ChipCount[], Map<ChipId, number>>();

function shown_counts(tally: Map<ChipId, number>): ChipCount[] {
  const counts = chip_table
    .map((chip) => ({ ...chip, count: tally.get(chip.id)! }))
    .filter((chip) => chip.id !== "failed" || chip.count > 0);
  tallies.set(counts, tally);
  return counts;
}

function count_chips(tally: Map<ChipId, number>, items: readonly Item[], by: number): void {
  for (const item of items)
    for (const chip of chip_table)
      if (item_matches_chip(item, chip.id)) tally.set(chip.id, tally.get(chip.id)! + by);
}

/** Each chip with the number of searched items it matches; "失败" only while some failed. */
export function chip_counts(searched: readonly Item[]): ChipCount[] {
  const tally = new Map<ChipId, number>(chip_table.map((chip) => [chip.id, 0]));
  count_chips(tally, searched, 1);
  return shown_counts(tally);
}

/** The chip counts after `delta`, from the counts before it; null for counts not made here. */
export function updated_chip_counts(
  counts: readonly ChipCount[],
  delta: ListDelta,
): ChipCount[] | null {
  const last = tallies.get(counts);
  if (!last) return null;
  const tally = new Map(last);
  count_chips(tally, delta.removed, -1);
  count_chips(tally, delta.added, 1);
  return shown_counts(tally);
}

export function use_library_search(items: readonly Item[], query: string, chip: string) {
  const searched = useMemo(() => {
    page_search_index.setItems(items);
    return page_search_index.search(query);
  }, [items, query]);
  // After a new list, the haystacks are built while the page is idle, ready for the first key.
  useEffect(() => page_search_index.warm(), [items]);
  const shown = useMemo(
    () => (chip === "all" ? searched : searched.filter((item) => item_matches_chip(item, chip))),
    [searched, chip],
  );
  const counts = use_list_value(
    searched,
    chip_counts,
    same_chips,
    null,
    updated_chip_counts,
  );
  return { searched, shown, counts };
}
