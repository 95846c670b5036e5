// Items for the view tests: every field filled, overridden per case.
import type { Asset, Item } from "../../main/api/library_types";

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
