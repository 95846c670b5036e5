// One card of a masonry, drawn again only when its item or the page's callbacks change.
import { memo, useCallback } from "react";
import type { Item } from "../api/library_types";
import { ItemCard } from "./ItemCard";

export interface MasonryProps {
  items: readonly Item[];
  onOpen(id: string): void;
  onMenu(x: number, y: number, item: Item): void;
}

interface CardCellProps {
  item: Item;
  onOpen(id: string): void;
  onMenu(x: number, y: number, item: Item): void;
}

export const CardCell = memo(function CardCell({ item, onOpen, onMenu }: CardCellProps) {
  const open = useCallback(() => onOpen(item.id), [onOpen, item.id]);
  const menu = useCallback((x: number, y: number) => onMenu(x, y, item), [onMenu, item]);
  return <ItemCard item={item} onOpen={open} onMenu={menu} />;
});
