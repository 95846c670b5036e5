// The header's heading title and count text, derived from the page, the scope and the query.
import type { Item } from "../api/library_types";
import { folder_display_name, translate_text } from "../i18n/translate";
import { page_table, type PageId } from "./pages";
import type { LibraryScope } from "./scope";

/**
 * The items a page lists before the query and the chip narrow them: the list itself for the whole
 * library, so that what is counted from it sees the same list and the same changes.
 */
export function scope_items(items: Item[], page: PageId, scope: LibraryScope): Item[] {
  if (page === "favorites") return items.filter((item) => item.favorite);
  if (scope.kind === "folder") return items.filter((item) => item.collection === scope.name);
  return items;
}

export function heading_title(page: PageId, scope: LibraryScope, query: string): string {
  if (page === "library") {
    if (scope.kind === "folder") return folder_display_name(scope.name);
    return query !== "" ? translate_text("搜索结果") : translate_text("全部笔记");
  }
  const entry = page_table.find((row) => row.id === page);
  return entry ? translate_text(entry.title) : "";
}

/** "{n} 条" on the Notes and Favourites pages; null elsewhere. */
export function count_text(page: PageId, listed: number): string | null {
  if (page !== "library" && page !== "favorites") return null;
  return translate_text("{n} 条", { n: listed });
}
