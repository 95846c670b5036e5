// The Notes and Favourites pages: the chips over a masonry of cards, or the folder grid; the item
// menu on every card and the viewer over the page while an item is selected.
import { useCallback, useMemo, useState } from "react";
import type { Item } from "../api/library_types";
import type { Settings } from "../api/settings_types";
import { translate_text } from "../i18n/translate";
import { ItemContextMenu, type MenuTarget } from "../item_menu/ItemContextMenu";
import { ItemViewer } from "../viewer/LazyItemViewer";
import { EmptyState } from "./EmptyState";
import { FolderGrid } from "./FolderGrid";
import { folder_choices, updated_folder_choices } from "./folder_choices";
import type { ChipId } from "./item_filters";
import { Masonry } from "./Masonry";
import { use_library_search } from "./use_library_search";
import { same_collection, use_list_value } from "./use_list_value";
import { viewer_place } from "./viewer_slot";

export interface LibraryViewProps {
  /** The page's list before the search and the chip. */
  items: Item[];
  allItems: Item[];
  favoritesOnly: boolean;
  query: string;
  filter: ChipId;
  onFilter(chip: ChipId): void;
  presentation: string;
  onOpenFolder(name: string): void;
  selected: string | null;
  onSelect(id: string | null): void;
  onToast(text: string): void;
  settings: Settings;
}

export function LibraryView(props: LibraryViewProps) {
  const { items, allItems, favoritesOnly, query, filter, onFilter, presentation } = props;
  const { onOpenFolder, selected, onSelect, onToast } = props;
  const [menu, setMenu] = useState<MenuTarget | null>(null);
  const { shown, counts } = use_library_search(items, query, filter);
  const folders = use_list_value(
    allItems,
    folder_choices,
    same_collection,
    null,
    updated_folder_choices,
  );
  const place = useMemo(() => viewer_place(selected, allItems, shown), [selected, allItems, shown]);
  const open_card = useCallback((id: string) => onSelect(id), [onSelect]);
  const open_menu = useCallback((x: number, y: number, item: Item) => setMenu({ x, y, item }), []);
  const has_items = favoritesOnly ? items.length > 0 : allItems.length > 0;

  return (
    <>
      {presentation === "folders" ? (
        <FolderGrid items={allItems} onOpen={onOpenFolder} />
      ) : (
        <>
          <div className="chips">
            {counts.map((chip) => (
              <button
                type="button"
                key={chip.id}
                className={chip.id === filter ? "chip on" : "chip"}
                onClick={() => onFilter(chip.id)}
              >
                {translate_text(chip.label)}
                <span>{chip.count}</span>
              </button>
            ))}
          </div>
          {shown.length === 0 ? (
            <EmptyState hasItems={has_items} favoritesOnly={favoritesOnly} />
          ) : (
            <Masonry items={shown} onOpen={open_card} onMenu={open_menu} />
          )}
        </>
      )}
      {menu && (
        <ItemContextMenu
          target={menu}
          folders={folders}
          onClose={() => setMenu(null)}
          onOpen={open_card}
          onToast={onToast}
        />
      )}
      {place && (
        <ItemViewer
          key={place.item.id}
          item={place.item}
          settings={props.settings}
          folders={folders}
          onClose={() => onSelect(null)}
          onToast={onToast}
          onPrev={place.previous !== null ? () => onSelect(place.previous) : undefined}
          onNext={place.next !== null ? () => onSelect(place.next) : undefined}
        />
      )}
    </>
  );
}
