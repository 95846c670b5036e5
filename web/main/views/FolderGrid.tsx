// The Notes page as folders: one card per folder that holds items, the inbox first.
/// <reference path="../../images/png.d.ts" />
import folder_art from "../../images/folder.png";
import type { Item } from "../api/library_types";
import { folder_display_name, translate_text } from "../i18n/translate";
import { count_by_key, type KeyCount } from "../shell/count_by_key";
import { EmptyState } from "./EmptyState";
import { inbox } from "./folder_choices";

/** Folders by size, largest first, ties by their newest item; the inbox always first. */
export function folder_order(items: readonly Item[]): KeyCount[] {
  const folders = count_by_key(items, (item) => item.collection);
  const at = folders.findIndex((folder) => folder.key === inbox);
  if (at > 0) folders.unshift(...folders.splice(at, 1));
  return folders;
}

export interface FolderGridProps {
  items: readonly Item[];
  onOpen(name: string): void;
}

export function FolderGrid({ items, onOpen }: FolderGridProps) {
  if (items.length === 0) return <EmptyState hasItems={false} favoritesOnly={false} />;
  return (
    <div className="folder-grid">
      {folder_order(items).map((folder) => (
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
