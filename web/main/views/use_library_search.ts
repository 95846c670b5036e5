// The searched and shown lists of the Notes and Favourites pages and the chip counts, recomputed
// only when the items, the query or the chip change.
import { useEffect, useMemo } from "react";
import type { Item } from "../api/library_types";
import { chip_table, item_matches_chip, type ChipId } from "./item_filters";
import { page_search_index } from "./search_index";
import { use_list_value, type SameFor } from "./use_list_value";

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

/** Each chip with the number of searched items it matches; "失败" only while some failed. */
export function chip_counts(searched: readonly Item[]): ChipCount[] {
  const counts = new Map<ChipId, number>(chip_table.map((chip) => [chip.id, 0]));
  for (const item of searched)
    for (const chip of chip_table)
      if (item_matches_chip(item, chip.id)) counts.set(chip.id, counts.get(chip.id)! + 1);
  return chip_table
    .map((chip) => ({ ...chip, count: counts.get(chip.id)! }))
    .filter((chip) => chip.id !== "failed" || chip.count > 0);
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
  const counts = use_list_value(searched, chip_counts, same_chips);
  return { searched, shown, counts };
}
