import { describe, expect, it, vi } from "vitest";
import type { Item } from "../../main/api/library_types";
import {
  compare_times,
  merge_changes,
  patch_by_ids,
  read_change,
  whole_change,
} from "../../main/api/list_change";
import { make_item } from "../views/fixtures";

const at = (id: string, createdAt: string, fields: Partial<Item> = {}) =>
  make_item(id, { createdAt, ...fields });

// Newest first, as list_items has it; b and b2 share a time.
const a = at("a", "2026-03-12T08:00:00Z");
const b = at("b", "2026-03-11T08:00:00Z");
const b2 = at("b2", "2026-03-11T08:00:00Z");
const c = at("c", "2026-03-10T08:00:00.250Z");
const list = [a, b, b2, c];

describe("the list after a change read by id", () => {
  const cases: [string, string[], Item[], string[]][] = [
    ["an edit stays in its place", ["b"], [at("b", b.createdAt, { title: "新" })], ["a", "b", "b2", "c"]],
    ["an edit of one of two items of one time", ["b2"], [at("b2", b2.createdAt, { title: "新" })], ["a", "b", "b2", "c"]],
    ["a capture comes first", ["n"], [at("n", "2026-03-13T00:00:00Z")], ["n", "a", "b", "b2", "c"]],
    ["a removal", ["b"], [], ["a", "b2", "c"]],
    ["an unknown id removed", ["zz"], [], ["a", "b", "b2", "c"]],
    // A sync pass brings an older item: it goes by its time, compared as a time ("…00.5Z" is
    // later than "…00Z", though it sorts before it as text).
    ["an older item from elsewhere", ["o"], [at("o", "2026-03-11T08:00:00.5Z")], ["a", "o", "b", "b2", "c"]],
    ["an item of nine fraction digits", ["o"], [at("o", "2026-03-10T08:00:00.250000001+00:00")], ["a", "b", "b2", "o", "c"]],
    ["the oldest item", ["o"], [at("o", "2020-01-01T00:00:00Z")], ["a", "b", "b2", "c", "o"]],
    ["an item whose time changed moves", ["a"], [at("a", "2026-03-10T00:00:00Z")], ["b", "b2", "c", "a"]],
    ["a new item of a time already held goes after those", ["n"], [at("n", b.createdAt)], ["a", "b", "b2", "n", "c"]],
    [
      "several at once: added, changed, removed",
      ["n", "o", "c", "b"],
      [at("n", "2026-03-14T00:00:00Z"), at("o", "2026-03-11T12:00:00Z"), at("c", c.createdAt, { favorite: true })],
      ["n", "a", "o", "b2", "c"],
    ],
  ];

  it.each(cases)("%s", (_name, named, returned, order) => {
    const next = patch_by_ids(list, new Set(named), returned);
    expect(next.map((item) => item.id)).toEqual(order);
    for (const item of next) {
      // Items not named keep their objects; those named are the ones read back.
      if (named.includes(item.id)) expect(returned).toContain(item);
      else expect(list).toContain(item);
    }
    expect(list.map((item) => item.id)).toEqual(["a", "b", "b2", "c"]);
  });

  it("the list's runs are joined two at a time, each join of one array, which the page's engine copies whole", () => {
    const long = Array.from({ length: 1000 }, (_, k) =>
      at(`l${k}`, new Date(Date.parse("2026-03-12T08:00:00Z") - k * 60_000).toISOString()),
    );
    const named = ["l10", "l200", "l201", "l640", "n"];
    const returned = [
      at("l10", long[10].createdAt, { title: "新" }),
      at("l640", "2026-03-12T09:00:00Z"),
      at("n", long[500].createdAt),
    ];
    const concat = vi.spyOn(Array.prototype, "concat");
    const next = patch_by_ids(long, new Set(named), returned);
    const calls = concat.mock.calls.map((args) => args.length);
    concat.mockRestore();
    expect(calls.length).toBeGreaterThan(0);
    expect(calls.every((count) => count === 1)).toBe(true);
    const ids = long.map((item) => item.id).filter((id) => !["l200", "l201", "l640"].includes(id));
    ids.splice(501 - 3 + 1, 0, "n");
    expect(next.map((item) => item.id)).toEqual(["l640", ...ids]);
    expect(next[11].title).toBe("新");
  });

  it("a change that touches nothing gives back the same list", () => {
    expect(patch_by_ids(list, new Set(), [])).toBe(list);
    expect(patch_by_ids(list, new Set(["zz"]), [])).toBe(list);
  });

  it("an id held twice is dropped twice and put back once per item read", () => {
    const twice = [a, b, at("b", c.createdAt, { title: "again" }), c];
    const next = patch_by_ids(twice, new Set(["b"]), [at("b", b.createdAt, { title: "新" })]);
    expect(next.map((item) => [item.id, item.title])).toEqual([
      ["a", a.title],
      ["b", "新"],
      ["c", c.title],
    ]);
  });
});

describe("times", () => {
  it.each([
    ["2026-03-11T08:00:00Z", "2026-03-11T08:00:00.5Z", -1],
    ["2026-03-11T08:00:00.5Z", "2026-03-11T08:00:00.500Z", 0],
    ["2026-03-11T08:00:00.000000002+00:00", "2026-03-11T08:00:00.000000001Z", 1],
    ["2026-03-11T16:00:00+08:00", "2026-03-11T08:00:00Z", 0],
    ["2025-12-31T23:59:59.999Z", "2026-01-01T00:00:00Z", -1],
  ] as const)("%s against %s", (x, y, sign) => {
    expect(Math.sign(compare_times(x, y))).toBe(sign);
    expect(Math.sign(compare_times(y, x))).toBe(-sign || 0);
  });
});

describe("the event's payload", () => {
  it.each([
    ["ids", { all: false, ids: ["a"], removed: ["b"] }, { all: false, ids: ["a"], removed: ["b"] }],
    ["collections only", { all: false, ids: [], removed: [] }, { all: false, ids: [], removed: [] }],
    ["all", { all: true, ids: [], removed: [] }, whole_change],
    ["none", null, whole_change],
    ["not of the form", { all: false, ids: "a" }, whole_change],
  ] as const)("%s", (_name, payload, change) => {
    expect(read_change(payload)).toEqual(change);
  });

  it("changes waiting together are read as one, each id once; with one of all they are all", () => {
    const one = { all: false, ids: ["a", "b"], removed: [] };
    const two = { all: false, ids: ["b", "c"], removed: ["a"] };
    expect(merge_changes(one, two)).toEqual({ all: false, ids: ["a", "b", "c"], removed: ["a"] });
    expect(merge_changes(one, whole_change)).toEqual(whole_change);
    expect(merge_changes(whole_change, two)).toEqual(whole_change);
  });
});
