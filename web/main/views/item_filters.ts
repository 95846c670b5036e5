// The two filters of the Notes and Favourites pages: the search text and the chips.
import type { Item } from "../api/library_types";

export type ChipId = "all" | "image" | "live" | "failed";

export interface Chip {
  id: ChipId;
  /** Chinese label, shown through translate_text. */
  label: string;
}

export const chip_table: readonly Chip[] = [
  { id: "all", label: "全部" },
  { id: "image", label: "图片" },
  { id: "live", label: "实况" },
  { id: "failed", label: "失败" },
];

/** The fields a search looks in, joined with single spaces and lower-cased. */
export function item_haystack(item: Item): string {
  const author = item.author ?? "";
  const tags = item.tags.join(" ");
  return `${item.title} ${item.text} ${item.sourceName} ${author} ${item.url} ${item.collection} ${tags}`.toLowerCase();
}

/**
 * The pieces every one of which a haystack must hold: the lower-cased query split at white
 * space, each without one leading "#"; pieces left empty match everything and are dropped.
 */
export function query_pieces(query: string): string[] {
  return query
    .toLowerCase()
    .split(/\s+/u)
    .map((piece) => (piece.startsWith("#") ? piece.slice(1) : piece))
    .filter((piece) => piece !== "");
}

export function haystack_matches(haystack: string, pieces: readonly string[]): boolean {
  for (const piece of pieces) if (!haystack.includes(piece)) return false;
  return true;
}

export function item_matches_chip(item: Item, chip: string): boolean {
  if (chip === "all") return true;
  if (chip === "failed") return item.status === "failed";
  return item.assets.some((asset) => asset.kind === chip);
}
