// The library records as the back end sends them to the main page.

export type ItemStatus = "pending" | "ready" | "failed";

/** One media file of an item; paths are relative to the library folder, "/" separated. */
export interface Asset {
  kind: "image" | "live" | "video";
  file: string;
  /** The video part of a live photo; absent when there is none. */
  videoFile?: string;
}

/** One saved item as list_items replies it. */
export interface Item {
  id: string;
  /** The normalised link; empty for a text item. */
  url: string;
  title: string;
  text: string;
  sourceName: string;
  author: string | null;
  /** RFC 3339 UTC time. */
  createdAt: string;
  status: ItemStatus;
  error: string | null;
  assets: Asset[];
  collection: string;
  tags: string[];
  favorite: boolean;
  likeCount: string | null;
  commentCount: string | null;
  /** The library folder, the same on every item. */
  libraryDir: string;
}

/** The fields of one item a view may change; only the changed keys are sent. */
export interface ItemPatch {
  title?: string;
  text?: string;
  collection?: string;
  tags?: string[];
  favorite?: boolean;
}

/** A new clipboard text as the clipboard watcher reports it. */
export interface ClipboardChange {
  text: string;
  url: string | null;
  /** An item already has exactly this url. */
  known: boolean;
}

export interface NamedCount {
  name: string;
  count: number;
}

/** The library's figures. */
export interface LibraryInfo {
  path: string;
  itemCount: number;
  favoriteCount: number;
  mediaBytes: number;
  storageImageBytes: number;
  storageLiveBytes: number;
  storageOtherBytes: number;
  fileCount: number;
  recentFailures: number;
  folders: NamedCount[];
  tags: NamedCount[];
  version: string;
  icloudAvailable: boolean;
  picturesDir: string;
}
