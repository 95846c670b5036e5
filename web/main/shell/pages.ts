// The pages of the main window, in sidebar order; a page's position is also its keyboard number.
import type { IconName } from "../icons";

export type PageId = "insights" | "library" | "favorites" | "settings";

export interface PageEntry {
  id: PageId;
  /** Chinese title, shown through translate_text. */
  title: string;
  icon: IconName;
}

export const page_table: readonly PageEntry[] = [
  { id: "insights", title: "主页", icon: "insights" },
  { id: "library", title: "笔记", icon: "library" },
  { id: "favorites", title: "收藏", icon: "star" },
  { id: "settings", title: "设置", icon: "settings" },
];

export const start_page: PageId = "insights";
