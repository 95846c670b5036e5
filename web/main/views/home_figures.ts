// The home page's figures, all worked out from the item list and the clock.
import type { Item } from "../api/library_types";
import { count_by_key, recount_by_key, type KeyCount } from "../shell/count_by_key";
import type { ListDelta } from "./use_list_value";

export const day_ms = 86_400_000;

/** Local midnight of the date that holds `now`, in milliseconds. */
export function today_start(now: number): number {
  const midnight = new Date(now);
  midnight.setHours(0, 0, 0, 0);
  return midnight.getTime();
}

const white_space = /\s+/gu;

/** Title and text without white space, in UTF-16 units; a title that opens the text counts once. */
export function character_count(item: Pick<Item, "title" | "text">): number {
  const title = item.title.replace(white_space, "");
  const text = item.text.replace(white_space, "");
  return text.startsWith(title) ? text.length : title.length + text.length;
}

// What the figures take from each item, kept by item: a new list keeps the objects of the items
// that did not change, and only the others are worked out again.
interface ItemFigures {
  characters: number;
  created: number;
}

const item_figures = new WeakMap<Item, ItemFigures>();

function figures_of(item: Item): ItemFigures {
  let figures = item_figures.get(item);
  if (!figures) {
    figures = { characters: character_count(item), created: Date.parse(item.createdAt) };
    item_figures.set(item, figures);
  }
  return figures;
}

export interface DayCount {
  /** Start of the 24-hour window, in milliseconds. */
  start: number;
  count: number;
}

export interface HomeFigures {
  total: number;
  /** Items without a link: texts made on this device. */
  local: number;
  today: number;
  starred: number;
  characters: number;
  tags: number;
  folders: number;
  /** Seven windows, oldest first; the last one starts at today's midnight. */
  days: DayCount[];
  /** Every source with its count, largest first; ties by the newest item. */
  sources: KeyCount[];
}

/** True when the figures see no difference between two versions of an item. */
export function same_figures(a: Item, b: Item): boolean {
  return (
    a.url === b.url &&
    a.favorite === b.favorite &&
    a.title === b.title &&
    a.text === b.text &&
    a.collection === b.collection &&
    a.createdAt === b.createdAt &&
    a.sourceName === b.sourceName &&
    a.tags.length === b.tags.length &&
    a.tags.every((tag, at) => tag === b.tags[at])
  );
}

// The distinct tags and folders, each with the number of its uses, kept beside the figures made
// from them so that an edit can be counted out and in again.
interface Uses {
  tags: Map<string, number>;
  folders: Map<string, number>;
}

const uses_of = new WeakMap<HomeFigures, Uses>();

function use(counts: Map<string, number>, key: string, by: number): void {
  const count = (counts.get(key) ?? 0) + by;
  if (count === 0) counts.delete(key);
  else counts.set(key, count);
}

// Counts one item in (by 1) or out (by -1); `total` and `sources` are left to the caller.
function count_item(figures: HomeFigures, uses: Uses, item: Item, by: number, today: number): void {
  if (item.url === "") figures.local += by;
  if (item.favorite) figures.starred += by;
  const own = figures_of(item);
  figures.characters += by * own.characters;
  for (const tag of item.tags) use(uses.tags, tag, by);
  if (item.collection !== "") use(uses.folders, item.collection, by);
  if (own.created >= today) figures.today += by;
  const slot = Math.floor((own.created - (today - 6 * day_ms)) / day_ms);
  if (slot >= 0 && slot < 7) figures.days[slot].count += by;
}

function settle(figures: HomeFigures, uses: Uses): HomeFigures {
  figures.tags = uses.tags.size;
  figures.folders = uses.folders.size;
  uses_of.set(figures, uses);
  return figures;
}

const source_of = (item: Item) => item.sourceName;

export function home_figures(items: readonly Item[], today: number): HomeFigures {
  const days: DayCount[] = [];
  for (let k = 6; k >= 0; k -= 1) days.push({ start: today - k * day_ms, count: 0 });
  const figures: HomeFigures = {
    total: items.length,
    local: 0,
    today: 0,
    starred: 0,
    characters: 0,
    tags: 0,
    folders: 0,
    days,
    sources: count_by_key(items, source_of),
  };
  const uses: Uses = { tags: new Map(), folders: new Map() };
  for (const item of items) count_item(figures, uses, item, 1, today);
  return settle(figures, uses);
}

/**
 * The figures of `items`, for the same `today`, from the figures of the list before `delta`;
 * null for figures not made here.
 */
export function updated_home_figures(
  figures: HomeFigures,
  delta: ListDelta,
  items: readonly Item[],
  today: number,
): HomeFigures | null {
  const uses = uses_of.get(figures);
  const sources = recount_by_key(figures.sources, items, source_of, delta.added, delta.removed);
  if (!uses || !sources) return null;
  const next: HomeFigures = {
    ...figures,
    total: items.length,
    sources,
    days: figures.days.map((day) => ({ ...day })),
  };
  const next_uses: Uses = { tags: new Map(uses.tags), folders: new Map(uses.folders) };
  for (const item of delta.removed) count_item(next, next_uses, item, -1, today);
  for (const item of delta.added) count_item(next, next_uses, item, 1, today);
  return settle(next, next_uses);
}
