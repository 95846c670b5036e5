// The settings sections in navigation order, with their titles, icons and navigation groups.
import type { IconName } from "../icons";
import { is_ios, is_narrow_mobile } from "../platform";

export type SectionId =
  | "general"
  | "saving"
  | "quick"
  | "widgets"
  | "shortcuts"
  | "ai"
  | "collections"
  | "transfer"
  | "sync"
  | "storage"
  | "rules"
  | "advanced"
  | "about";

export interface SectionEntry {
  id: SectionId;
  /** Chinese, shown through translate_text. */
  title: string;
  icon: IconName;
  /** Chinese, shown through translate_text. */
  group: string;
}

export interface SystemFlags {
  ios: boolean;
  narrowMobile: boolean;
}

const all_sections: readonly SectionEntry[] = [
  { id: "general", title: "通用", icon: "settings", group: "个性化" },
  { id: "saving", title: "保存方式", icon: "download", group: "个性化" },
  { id: "quick", title: "快捷使用", icon: "zap", group: "快捷使用" },
  { id: "widgets", title: "小组件", icon: "grid", group: "快捷使用" },
  { id: "shortcuts", title: "快捷指令", icon: "zap", group: "快捷使用" },
  { id: "ai", title: "智能翻译", icon: "translate", group: "智能功能" },
  { id: "collections", title: "文件夹与标签", icon: "folder", group: "内容管理" },
  { id: "transfer", title: "导入与导出", icon: "upload", group: "数据管理" },
  { id: "sync", title: "收藏同步", icon: "sync", group: "数据管理" },
  { id: "storage", title: "数据与存储", icon: "database", group: "数据管理" },
  { id: "rules", title: "解析规则", icon: "rules", group: "高级" },
  { id: "advanced", title: "高级设置", icon: "shield", group: "高级" },
  { id: "about", title: "关于 Tessary", icon: "info", group: "关于" },
];

function shown(entry: SectionEntry, flags: SystemFlags): boolean {
  if (entry.id === "widgets" || entry.id === "shortcuts") return flags.ios;
  if (entry.id === "quick") return !flags.narrowMobile;
  return true;
}

/** The sections this system shows, in navigation order. */
export function visible_sections(flags: SystemFlags): SectionEntry[] {
  return all_sections.filter((entry) => shown(entry, flags));
}

/** The sections of the system the page runs on. */
export const settings_sections: readonly SectionEntry[] = visible_sections({
  ios: is_ios,
  narrowMobile: is_narrow_mobile,
});

export interface NavigationGroup {
  /** Chinese, shown through translate_text. */
  name: string;
  sections: SectionEntry[];
}

/** Consecutive sections of the same group share a heading; a group that returns later starts anew. */
export function navigation_groups(sections: readonly SectionEntry[]): NavigationGroup[] {
  const groups: NavigationGroup[] = [];
  for (const entry of sections) {
    const last = groups.at(-1);
    if (last && last.name === entry.group) last.sections.push(entry);
    else groups.push({ name: entry.group, sections: [entry] });
  }
  return groups;
}
