// The Notes page as folders: one card per folder that holds items, the inbox first. The folders
// are counted once, and a change of a few items is counted in and out of that count.
/// <reference path="../../images/png.d.ts" />
import folder_art from "../../images/folder.png";
import type { Item } from "../api/library_types";
import { folder_display_name, translate_text } from "../i18n/translate";
import { count_by_key, recount_by_key, type KeyCount } from "../shell/count_by_key";
import { EmptyState } from "./EmptyState";
import { inbox } from "./folder_choices";
import { same_collection, use_list_value, type ListDelta } from "./use_list_value";

const folder_of = (item: Item) => item.collection;

// Moves the inbox to the front of the counts, in place.
function inbox_first(folders: KeyCount[]): KeyCount[] {
  const at = folders.findIndex((folder) => folder.key === inbox);
  if (at > 0) folders.unshift(...folders.splice(at, 1));
  return folders;
}

/** Folders by size, largest first, ties by their newest item; the inbox always first. */
export function folder_order(items: readonly Item[]): KeyCount[] {
  return inbox_first(count_by_key(items, folder_of));
}

function updated_folder_order(
  folders: readonly KeyCount[],
  delta: ListDelta,
  items: readonly Item[],
): KeyCount[] | null {
  const counts = recount_by_key(folders, items, folder_of, delta.added, delta.removed);
  return counts && inbox_first(counts);
}

export interface FolderGridProps {
  items: readonly Item[];
  onOpen(name: string): void;
}

export function FolderGrid({ items, onOpen }: FolderGridProps) {
  const folders = use_list_value(items, folder_order, same_collection, null, updated_folder_order);
  if (items.length === 0) return <EmptyState hasItems={false} favoritesOnly={false} />;
  return (
    <div className="folder-grid">
      {folders.map((folder) => (
        <button
          type="button"
          className="folder-card"
          key={folder.key}
          onClick={() => onOpen(folder.key)}
        >
          <div className="folder-art">
            <img className="folder-base" src={folder_art} alt="" />
          </div>
          <div className="folder-name">{folder_display_name(folder.key)}</div>
          <div className="folder-count">{translate_text("{n} 条", { n: folder.count })}</div>
        </button>
      ))}
    </div>
  );
}
