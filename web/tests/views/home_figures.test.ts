import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Item } from "../../main/api/library_types";
import {
  character_count,
  home_figures,
  today_start,
  updated_home_figures,
} from "../../main/views/home_figures";
import { make_item } from "./fixtures";

describe("character_count", () => {
  it.each([
    ["title opening the text counts once", "春 天", "春天来了", 4],
    ["a different title counts too", "标题", "正文", 4],
    ["an empty title", "", "a b\tc\nd", 4],
    ["white space never counts", " \u3000 ", " \u00a0 ", 0],
    ["outside the BMP counts two", "😀", "x", 3],
    ["title longer than the text", "长标题", "长", 4],
  ])("%s", (_, title, text, count) => {
    expect(character_count({ title, text })).toBe(count);
  });
});

describe("home_figures", () => {
  const saved_tz = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = "Asia/Shanghai";
  });
  afterAll(() => {
    process.env.TZ = saved_tz;
  });

  it("counts days in 24-hour windows back from local midnight", () => {
    // 2026-03-10 09:00 in Shanghai; local midnight is 2026-03-09T16:00:00Z.
    const today = today_start(Date.parse("2026-03-10T01:00:00Z"));
    expect(new Date(today).toISOString()).toBe("2026-03-09T16:00:00.000Z");
    const at = (id: string, createdAt: string) => make_item(id, { createdAt });
    const figures = home_figures(
      [
        at("future", "2026-03-11T00:00:00Z"),
        at("today", "2026-03-09T16:00:00Z"),
        at("yesterday-late", "2026-03-09T15:59:59.999Z"),
        at("six-days", "2026-03-03T16:00:00Z"),
        at("seven-days", "2026-03-03T15:59:59Z"),
      ],
      today,
    );
    expect(figures.days.map((day) => day.count)).toEqual([1, 0, 0, 0, 0, 1, 1]);
    expect(figures.days.map((day) => new Date(day.start).getDate())).toEqual([
      4, 5, 6, 7, 8, 9, 10,
    ]);
    expect(figures.today).toBe(2);
  });

  it("counts links, stars, tags and folders as exact texts", () => {
    const figures = home_figures(
      [
        make_item("a", { url: "", tags: ["x", "y"], favorite: true }),
        make_item("b", { tags: ["x"], collection: "读书" }),
        make_item("c", { tags: ["X"], collection: "" }),
      ],
      0,
    );
    expect(figures).toMatchObject({ total: 3, local: 1, starred: 1, tags: 3, folders: 2 });
  });

  it("orders sources by count, ties by their newest item", () => {
    const source = (id: string, sourceName: string) => make_item(id, { sourceName });
    const figures = home_figures(
      [source("1", "微博"), source("2", "X"), source("3", "小红书"), source("4", "X"), source("5", "小红书")],
      0,
    );
    expect(figures.sources).toEqual([
      { key: "X", count: 2 },
      { key: "小红书", count: 2 },
      { key: "微博", count: 1 },
    ]);
  });
});

describe("updated_home_figures", () => {
  const today = today_start(Date.parse("2026-03-10T12:00:00Z"));
  const a = make_item("a", { tags: ["旅行"], collection: "读书", createdAt: "2026-03-10T13:00:00Z" });
  const b = make_item("b", { url: "", text: "一段话", tags: ["旅行", "海"] });
  const c = make_item("c", { favorite: true, collection: "" });
  const edits: [string, Item, Item][] = [
    ["a star", b, { ...b, favorite: true }],
    ["a title", a, { ...a, title: "新的标题，长一些" }],
    ["the last use of a tag gone", b, { ...b, tags: ["旅行"] }],
    ["a new tag", c, { ...c, tags: ["新"] }],
    ["the only item of a folder moved", a, { ...a, collection: "收件箱" }],
    ["a folder given", c, { ...c, collection: "新的" }],
    ["a day", a, { ...a, createdAt: "2026-03-05T13:00:00Z" }],
    ["a link", b, { ...b, url: "https://x.com/b" }],
    ["a source", a, { ...a, sourceName: "X" }],
  ];

  it.each(edits)("counts %s out and in again as the whole list would", (_name, before, after) => {
    const list = [a, b, c];
    const next = list.map((item) => (item === before ? after : item));
    const delta = { removed: [before], added: [after] };
    const updated = updated_home_figures(home_figures(list, today), delta, next, today);
    expect(updated).toEqual(home_figures(next, today));
  });
});
