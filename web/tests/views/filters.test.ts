import { describe, expect, it } from "vitest";
import { set_ui_language } from "../../main/i18n/language";
import type { Item } from "../../main/api/library_types";
import { item_matches_chip } from "../../main/views/item_filters";
import { SearchIndex } from "../../main/views/search_index";
import { chip_counts } from "../../main/views/use_library_search";
import { asset, make_item } from "./fixtures";

const tagged = make_item("tagged", { title: "海边", tags: ["旅行"] });
const in_text = make_item("text", { title: "日记", text: "一次旅行" });
const hash_text = make_item("hash", { title: "话题", text: "#旅行# 记录" });
const by_author = make_item("author", { title: "Café NOTES", author: "Ann" });
const library = [tagged, in_text, hash_text, by_author];

// The ids a fresh index finds: a full scan, with nothing kept from an earlier query.
function found(items: readonly Item[], query: string): string[] {
  const index = new SearchIndex();
  index.setItems(items);
  return index.search(query).map((item) => item.id);
}

describe("search", () => {
  it.each([
    ["", ["tagged", "text", "hash", "author"]],
    ["#旅行", ["tagged", "text", "hash"]],
    ["##旅行", ["hash"]],
    ["旅行 记录", ["hash"]],
    ["记录 旅行", ["hash"]],
    ["#", ["tagged", "text", "hash", "author"]],
    ["  旅行  ", ["tagged", "text", "hash"]],
    ["café notes", ["author"]],
    ["ann xiaohongshu.com", ["author"]],
    ["小红书", ["tagged", "text", "hash", "author"]],
  ])("%j finds %j", (query, ids) => {
    expect(found(library, query)).toEqual(ids);
  });

  it("matches the folder as stored, not as the English interface shows it", () => {
    set_ui_language("en");
    try {
      expect(found([tagged], "Inbox")).toEqual([]);
      expect(found([tagged], "收件箱")).toEqual(["tagged"]);
    } finally {
      set_ui_language("zh-Hans");
    }
  });
});

describe("chips", () => {
  const photo = make_item("photo", { assets: [asset("image", "1.jpg")] });
  const live = make_item("live", { assets: [asset("live", "1.jpg")] });
  const video = make_item("video", { assets: [asset("video", "1.mp4")] });
  const failed = make_item("failed", { status: "failed", assets: [asset("image", "1.jpg")] });

  it.each([
    ["all", ["photo", "live", "video", "failed"]],
    ["image", ["photo", "failed"]],
    ["live", ["live"]],
    ["failed", ["failed"]],
  ])("%s keeps %j", (chip, ids) => {
    const all = [photo, live, video, failed];
    expect(all.filter((item) => item_matches_chip(item, chip)).map((i) => i.id)).toEqual(ids);
  });

  it("counts searched items and hides 失败 while none failed", () => {
    expect(chip_counts([photo, live, failed]).map((c) => [c.label, c.count])).toEqual([
      ["全部", 3],
      ["图片", 2],
      ["实况", 1],
      ["失败", 1],
    ]);
    expect(chip_counts([video]).map((c) => [c.label, c.count])).toEqual([
      ["全部", 1],
      ["图片", 0],
      ["实况", 0],
    ]);
  });
});

describe("SearchIndex", () => {
  const ids = (items: readonly { id: string }[]) => items.map((item) => item.id);

  it("gives what a full scan gives, also when a query narrows or widens the last one", () => {
    const index = new SearchIndex();
    index.setItems(library);
    for (const query of ["旅", "旅行", "旅行 记", "旅行 记录", "旅", "#", "ann", "an"]) {
      expect(ids(index.search(query)), query).toEqual(found(library, query));
    }
  });

  it("sees a changed field in a new reply and forgets removed items", () => {
    const index = new SearchIndex();
    index.setItems(library);
    expect(ids(index.search("山"))).toEqual([]);
    const renamed = { ...in_text, title: "山" };
    index.setItems([tagged, renamed, hash_text]);
    expect(ids(index.search("山"))).toEqual(["text"]);
    expect(ids(index.search("ann"))).toEqual([]);
    const retagged = { ...tagged, tags: ["山"] };
    index.setItems([retagged, renamed]);
    expect(ids(index.search("山"))).toEqual(["tagged", "text"]);
  });
});
