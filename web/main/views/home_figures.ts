// The home page's figures, all worked out from the item list and the clock.
import type { Item } from "../api/library_types";
import { count_by_key, type KeyCount } from "../shell/count_by_key";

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

export function home_figures(items: readonly Item[], today: number): HomeFigures {
  const first_day = today - 6 * day_ms;
  const days: DayCount[] = [];
  for (let k = 6; k >= 0; k -= 1) days.push({ start: today - k * day_ms, count: 0 });
  const tags = new Set<string>();
  const folders = new Set<string>();
  let local = 0;
  let in_today = 0;
  let starred = 0;
  let characters = 0;
  for (const item of items) {
    if (item.url === "") local += 1;
    if (item.favorite) starred += 1;
    const figures = figures_of(item);
    characters += figures.characters;
    for (const tag of item.tags) tags.add(tag);
    if (item.collection !== "") folders.add(item.collection);
    const created = figures.created;
    if (created >= today) in_today += 1;
    const slot = Math.floor((created - first_day) / day_ms);
    if (slot >= 0 && slot < 7) days[slot].count += 1;
  }
  return {
    total: items.length,
    local,
    today: in_today,
    starred,
    characters,
    tags: tags.size,
    folders: folders.size,
    days,
    sources: count_by_key(items, (item) => item.sourceName),
  };
}
