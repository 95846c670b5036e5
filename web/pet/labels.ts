// The pet page's texts: the sprite's tooltip and the menu labels, in English or Chinese.

export type MenuAction = "capture" | "open" | "hide" | "quit";

export const menu_actions: MenuAction[] = ["capture", "open", "hide", "quit"];

const menu_texts: Record<MenuAction, { en: string; zh: string }> = {
  capture: { en: "Capture clipboard", zh: "采集剪贴板" },
  open: { en: "Open Tessary", zh: "打开 Tessary" },
  hide: { en: "Hide desktop pet", zh: "隐藏桌面宠物" },
  quit: { en: "Quit Tessary", zh: "退出 Tessary" },
};

export function menu_label(action: MenuAction, english: boolean): string {
  return english ? menu_texts[action].en : menu_texts[action].zh;
}

export function tooltip_text(english: boolean, click_capture: boolean): string {
  if (english) {
    return click_capture
      ? "Tessary · click to capture the clipboard, drag to move, right-click for options"
      : "Tessary · drag to move, right-click for options";
  }
  return click_capture
    ? "Tessary · 点击采集剪贴板，拖动可移动，右键打开菜单"
    : "Tessary · 拖动可移动，右键打开菜单";
}
