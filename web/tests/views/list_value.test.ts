import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import type { Item } from "../../main/api/library_types";
import { patch_by_ids } from "../../main/api/list_change";
import { count_by_key, recount_by_key } from "../../main/shell/count_by_key";
import { folder_choices, updated_folder_choices } from "../../main/views/folder_choices";
import {
  home_figures,
  same_figures,
  today_start,
  updated_home_figures,
} from "../../main/views/home_figures";
import { chip_counts, updated_chip_counts } from "../../main/views/use_library_search";
import {
  same_collection,
  use_list_value,
  type ListUpdate,
  type SameFor,
} from "../../main/views/use_list_value";
import "../foundations/render_hook";
import { asset, make_item } from "./fixtures";

const unmounts: (() => void)[] = [];
afterEach(() => unmounts.splice(0).forEach((unmount) => unmount()));

// Mounts the hook over a list that the test replaces; counts the derivations.
function mount(
  derive: (items: readonly Item[]) => unknown,
  same: SameFor = same_collection,
  update?: ListUpdate<unknown>,
) {
  let runs = 0;
  let value: unknown;
  const counted = (items: readonly Item[]) => {
    runs += 1;
    return derive(items);
  };
  function Probe({ list }: { list: Item[] }) {
    value = use_list_value(list, counted, same, null, update);
    return null;
  }
  const root = createRoot(document.createElement("div"));
  unmounts.push(() => act(() => root.unmount()));
  return {
    set(next: Item[]) {
      act(() => root.render(createElement(Probe, { list: next })));
      return value;
    },
    runs: () => runs,
  };
}

const a = make_item("a", { collection: "读书" });
const b = make_item("b");
const c = make_item("c");

it.each<[string, Item[], boolean]>([
  ["the same objects in a new list", [a, b, c], false],
  ["an item changed in a field the value does not read", [a, { ...b, favorite: true }, c], false],
  ["an item moved to another folder", [a, { ...b, collection: "旅行" }, c], true],
  ["an item added", [make_item("n"), a, b, c], true],
  ["an item removed", [a, c], true],
])("%s: worked out again: %s", (_name, next, again) => {
  const view = mount(folder_choices);
  const first = view.set([a, b, c]);
  const after = view.set(next);
  expect(view.runs()).toBe(again ? 2 : 1);
  expect(after).toEqual(folder_choices(next));
  if (!again) expect(after).toBe(first);
});

it("the home figures are worked out again for a star or a title, not for a status", () => {
  const view = mount((items) => items.length, same_figures);
  view.set([a, b]);
  view.set([a, { ...b, status: "failed" }]);
  expect(view.runs()).toBe(1);
  view.set([a, { ...b, favorite: true }]);
  view.set([{ ...a, title: "新" }, b]);
  expect(view.runs()).toBe(3);
});

// A library shaped like a user's, newest first: Chinese posts from a few sources over a few days,
// in a few folders, some starred, tagged, with pictures or failed; the last folder and source
// have one item each.
const folders = ["收件箱", "读书", "旅行", "美食"];
const sources = ["小红书", "微博", "知乎"];
const library: Item[] = Array.from({ length: 120 }, (_, at) =>
  make_item(`i${at}`, {
    title: `第${at}篇 今天去了一家很好吃的餐厅`,
    text: `推荐大家去试试，人均一百左右。#${at}`,
    url: at % 5 === 0 ? "" : `https://www.xiaohongshu.com/explore/i${at}`,
    createdAt: new Date(Date.parse("2026-03-10T12:00:00Z") - at * 3_600_000).toISOString(),
    collection: at === 119 ? "只有一篇" : folders[at % 4],
    sourceName: at === 118 ? "豆瓣" : sources[at % 3],
    tags: at % 6 === 0 ? ["探店", `第${at % 4}周`] : [],
    favorite: at % 7 === 0,
    status: at % 11 === 0 ? "failed" : "ready",
    assets: at % 3 === 0 ? [asset(at % 2 ? "live" : "image", `${at}.jpg`)] : [],
  }),
);
const today = today_start(Date.parse("2026-03-10T12:00:00Z"));
const captured = (id: string, fields: Partial<Item> = {}) =>
  make_item(id, { createdAt: "2026-03-10T13:00:00Z", text: "刚收藏的一段话", ...fields });
const without = (list: Item[], ...at: number[]) => list.filter((_, k) => !at.includes(k));
const edited = (list: Item[], at: number, fields: Partial<Item>) =>
  list.map((item, k) => (k === at ? { ...item, ...fields } : item));

const folder_of = (item: Item) => item.collection;
// One value the hook keeps: its name, derivation, sameness and update.
function value<T>(
  name: string,
  derive: (items: readonly Item[]) => T,
  same: SameFor,
  update: ListUpdate<T>,
) {
  return [name, derive, same, update as ListUpdate<unknown>] as const;
}
const values = [
  value("the folder choices", folder_choices, same_collection, updated_folder_choices),
  value(
    "the folder counts",
    (items) => count_by_key(items, folder_of),
    same_collection,
    (counts, delta, items) => recount_by_key(counts, items, folder_of, delta.added, delta.removed),
  ),
  value(
    "the home figures",
    (items) => home_figures(items, today),
    same_figures,
    (figures, delta, items) => updated_home_figures(figures, delta, items, today),
  ),
  value("the chip counts", chip_counts, (x, y) => x === y, updated_chip_counts),
];
const changes: [string, boolean, Item[]][] = [
  ["a capture", false, [captured("n1"), ...library]],
  [
    "a capture into a new folder from a new source",
    false,
    [captured("n2", { collection: "新的", sourceName: "抖音" }), ...library],
  ],
  [
    "a capture that failed, with a picture",
    false,
    [captured("n3", { status: "failed", assets: [asset("image", "n.jpg")] }), ...library],
  ],
  ["the newest item deleted", false, without(library, 0)],
  ["the only item of a folder and of a source deleted", false, without(library, 118, 119)],
  ["a few items deleted here and there", false, without(library, 3, 40, 41, 77)],
  [
    "an item moved to a folder, starred and failed",
    false,
    edited(library, 50, { collection: "旅行", favorite: true, status: "failed" }),
  ],
  [
    "an item given a new folder, tags and a source",
    false,
    edited(library, 2, { collection: "新的", tags: ["新"], sourceName: "抖音" }),
  ],
  [
    "an item moved in time to the top",
    false,
    [{ ...library[60], createdAt: "2026-03-10T14:00:00Z" }, ...without(library, 60)],
  ],
  [
    "a capture, a delete and an edit at once",
    false,
    [
      captured("n4", { collection: "旅行" }),
      ...edited(without(library, 10, 90), 30, { favorite: true, collection: "读书" }),
    ],
  ],
  ["the whole list cleared", true, []],
  [
    "more items captured than are counted in",
    true,
    [...Array.from({ length: 70 }, (_, k) => captured(`m${k}`)), ...library],
  ],
];

describe.each(values)("%s", (_value, derive, same, update) => {
  it.each(changes)("after %s: that of the whole list (worked out anew: %s)", (_, anew, next) => {
    const view = mount(derive, same, update);
    view.set(library);
    expect(view.set(next)).toEqual(derive(next));
    expect(view.runs()).toBe(anew ? 2 : 1);
  });
});

// A list whose entries' reads are counted.
function counted_list(list: Item[]) {
  let reads = 0;
  const proxy = new Proxy(list, {
    get(target, key, receiver) {
      if (typeof key === "string" && /^\d+$/.test(key)) reads += 1;
      return Reflect.get(target, key, receiver);
    },
  });
  return { proxy, reads: () => reads, reset: () => void (reads = 0) };
}

const patches: [string, string[], Item[]][] = [
  ["a capture", ["n1"], [captured("n1", { collection: "新的", sourceName: "抖音" })]],
  ["a delete", [library[119].id], []],
  [
    "an edit",
    [library[50].id],
    [{ ...library[50], collection: "旅行", favorite: true, status: "failed" }],
  ],
  ["an edit of what no value reads", [library[7].id], [{ ...library[7], likeCount: "5" }]],
  [
    "an item moved in time to the top",
    [library[60].id],
    [{ ...library[60], createdAt: "2026-03-10T14:00:00Z" }],
  ],
];

describe.each(values)("%s of a list patched by id", (_value, derive, same, update) => {
  it.each(patches)("after %s: counted in without reading the list before it", (_, named, returned) => {
    const before = counted_list(library);
    const view = mount(derive, same, update);
    view.set(before.proxy);
    const next = patch_by_ids(before.proxy, new Set(named), returned) as Item[];
    before.reset();
    expect(view.set(next)).toEqual(derive(next));
    expect(view.runs()).toBe(1);
    expect(before.reads()).toBe(0);
  });
});
