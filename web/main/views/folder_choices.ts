// The folders an item can be moved to: the inbox first, then every folder that holds an item, in
// list order, each once.
import type { Item } from "../api/library_types";

export const inbox = "收件箱";

export function folder_choices(items: readonly Item[]): string[] {
  const names = new Set<string>([inbox]);
  for (const item of items) names.add(item.collection);
  return [...names];
}
