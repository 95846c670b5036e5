// The item open in the viewer and its neighbours in the shown list.
import type { Item } from "../api/library_types";

export interface ViewerPlace {
  item: Item;
  /** The ids before and after it in the shown list; null at either end or when it is not shown. */
  previous: string | null;
  next: string | null;
}

/** Null when nothing is selected or the selected item has left the library. */
export function viewer_place(
  selected: string | null,
  all_items: readonly Item[],
  shown: readonly Item[],
): ViewerPlace | null {
  if (selected === null) return null;
  const item = all_items.find((one) => one.id === selected);
  if (!item) return null;
  const at = shown.findIndex((one) => one.id === selected);
  return {
    item,
    previous: at > 0 ? shown[at - 1].id : null,
    next: at >= 0 && at < shown.length - 1 ? shown[at + 1].id : null,
  };
}
