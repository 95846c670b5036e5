// Search over the item list: one lower-cased haystack per item, built in the background after a
// list reply (or at the first search that needs it) and kept across replies for items whose
// searched fields did not change; a query that only adds to the last one narrows its result.
import type { Item } from "../api/library_types";
import { haystack_matches, item_haystack, query_pieces } from "./item_filters";

function same_search_fields(a: Item, b: Item): boolean {
  return (
    a === b ||
    (a.title === b.title &&
      a.text === b.text &&
      a.sourceName === b.sourceName &&
      a.author === b.author &&
      a.url === b.url &&
      a.collection === b.collection &&
      a.tags.length === b.tags.length &&
      a.tags.every((tag, i) => tag === b.tags[i]))
  );
}

interface Entry {
  item: Item;
  haystack: string;
}

/** True when every item matching `next` also matches `previous`: each old piece lies in a new one. */
function narrows(previous: readonly string[], next: readonly string[]): boolean {
  return previous.every((old) => next.some((piece) => piece.includes(old)));
}

// Haystacks built per background step.
const warm_step = 2000;

export class SearchIndex {
  private entries = new Map<string, Entry>();
  private items: readonly Item[] = [];
  private last: { pieces: string[]; matches: number[] } | null = null;
  private warming: ReturnType<typeof setTimeout> | undefined;

  /** Takes a new list; the haystacks of unchanged items are reused. */
  setItems(items: readonly Item[]): void {
    if (items === this.items) return;
    this.items = items;
    this.last = null;
    // Items that left every list are forgotten once they are many.
    if (this.entries.size > 2 * items.length + 1000) {
      const kept = new Map<string, Entry>();
      for (const item of items) {
        const entry = this.entries.get(item.id);
        if (entry) kept.set(item.id, entry);
      }
      this.entries = kept;
    }
  }

  private haystack(item: Item): string {
    const known = this.entries.get(item.id);
    if (known && same_search_fields(known.item, item)) {
      known.item = item;
      return known.haystack;
    }
    const haystack = item_haystack(item);
    this.entries.set(item.id, { item, haystack });
    return haystack;
  }

  /** Builds the missing haystacks a step at a time, between other work. */
  warm(): void {
    clearTimeout(this.warming);
    const items = this.items;
    let from = 0;
    const step = () => {
      if (items !== this.items) return;
      const end = Math.min(items.length, from + warm_step);
      for (; from < end; from++) this.haystack(items[from]);
      if (from < items.length) this.warming = setTimeout(step, 0);
    };
    this.warming = setTimeout(step, 0);
  }

  /** The items matching the query, in list order. */
  search(query: string): readonly Item[] {
    const pieces = query_pieces(query);
    if (pieces.length === 0) return this.items;
    const items = this.items;
    const from = this.last && narrows(this.last.pieces, pieces) ? this.last.matches : null;
    const matches: number[] = [];
    if (from) {
      for (const index of from)
        if (haystack_matches(this.haystack(items[index]), pieces)) matches.push(index);
    } else {
      for (let index = 0; index < items.length; index++)
        if (haystack_matches(this.haystack(items[index]), pieces)) matches.push(index);
    }
    this.last = { pieces, matches };
    return matches.map((index) => items[index]);
  }
}

/** The one index of the page, kept while the views come and go. */
export const page_search_index = new SearchIndex();
