// The entries of the item menu: the main list and the folder list, with what each one does.
import type { Item } from "../api/library_types";
import type { IconName } from "../icons";

export interface MenuEntry {
  /** Chinese label, also the entry's key; folder names are shown as stored. */
  label: string;
  icon: IconName;
  danger?: boolean;
  /** The label is a name shown as stored, not a text to translate. */
  plain?: boolean;
  /** Choosing the entry leaves the menu open. */
  keepOpen?: boolean;
  /** Shown translated when the action succeeds. */
  success?: string;
  /** Resolves false when the user called the action off (nothing done, nothing shown). */
  action(): Promise<boolean | void> | void;
}

/** What the menu's actions reach: the library commands and the shell's operations. */
export interface MenuServices {
  open(id: string): void;
  setFavorite(id: string, favorite: boolean): Promise<unknown>;
  moveTo(id: string, collection: string): Promise<unknown>;
  remove(id: string): Promise<unknown>;
  openLink(url: string): Promise<unknown>;
  copyText(text: string): Promise<unknown>;
  confirmDelete(): Promise<boolean>;
}

export type MenuList = "main" | "folders";

export function main_entries(
  item: Item,
  services: MenuServices,
  showList: (list: MenuList) => void,
): MenuEntry[] {
  const entries: MenuEntry[] = [
    { label: "打开", icon: "arrow", action: () => services.open(item.id) },
    {
      label: "移动到文件夹",
      icon: "folder",
      keepOpen: true,
      action: () => showList("folders"),
    },
    {
      label: item.favorite ? "取消星标" : "星标",
      icon: "star",
      action: async () => void (await services.setFavorite(item.id, !item.favorite)),
    },
  ];
  if (item.url !== "") {
    const url = item.url;
    entries.push(
      { label: "打开原文", icon: "external", action: async () => void (await services.openLink(url)) },
      {
        label: "复制链接",
        icon: "link",
        success: "已复制链接",
        action: async () => void (await services.copyText(url)),
      },
    );
  }
  entries.push({
    label: "删除",
    icon: "trash",
    danger: true,
    success: "已删除",
    action: async () => {
      if (!(await services.confirmDelete())) return false;
      await services.remove(item.id);
    },
  });
  return entries;
}

export function folder_entries(
  item: Item,
  folders: readonly string[],
  services: MenuServices,
  showList: (list: MenuList) => void,
): MenuEntry[] {
  return [
    { label: "返回", icon: "arrow", keepOpen: true, action: () => showList("main") },
    ...folders.map(
      (name): MenuEntry => ({
        label: name === item.collection ? `✓ ${name}` : name,
        icon: "folder",
        plain: true,
        success: "已移动到文件夹",
        action: async () => void (await services.moveTo(item.id, name)),
      }),
    ),
  ];
}

/** Left and top that keep a w × h menu 8 px inside the window, as near (x, y) as it can. */
export function menu_position(
  x: number,
  y: number,
  w: number,
  h: number,
  window_w: number,
  window_h: number,
): { left: number; top: number } {
  return {
    left: Math.max(8, Math.min(x, window_w - w - 8)),
    top: Math.max(8, Math.min(y, window_h - h - 8)),
  };
}
