// Items for the view tests: every field filled, overridden per case.
import { vi } from "vitest";
import type { Asset, Item } from "../../main/api/library_types";
import type { Settings } from "../../main/api/settings_types";
import type { LibraryViewProps } from "../../main/views/LibraryView";

export function make_item(id: string, fields: Partial<Item> = {}): Item {
  return {
    id,
    url: `https://www.xiaohongshu.com/explore/${id}`,
    title: `标题 ${id}`,
    text: "",
    sourceName: "小红书",
    author: null,
    createdAt: "2026-03-10T04:00:00Z",
    status: "ready",
    error: null,
    assets: [],
    collection: "收件箱",
    tags: [],
    favorite: false,
    likeCount: null,
    commentCount: null,
    libraryDir: "/data/Library",
    ...fields,
  };
}

export function asset(kind: Asset["kind"], file: string): Asset {
  return { kind, file: `media/x/${file}` };
}

/** The Notes page's view of `items`, with no search, chip or selection, and spies for its calls. */
export function library_view_props(items: Item[], fields: Partial<LibraryViewProps> = {}) {
  const props: LibraryViewProps = {
    items,
    allItems: items,
    favoritesOnly: false,
    query: "",
    filter: "all",
    onFilter: vi.fn(),
    presentation: "waterfall",
    onOpenFolder: vi.fn(),
    selected: null,
    onSelect: vi.fn(),
    onToast: vi.fn(),
    settings: {} as Settings,
  };
  return { ...props, ...fields };
}
