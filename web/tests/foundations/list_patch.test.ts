import { describe, expect, it } from "vitest";
import type { Item } from "../../main/api/library_types";
import { KeyedList, apply_patch, diff_lists, list_keys } from "../../main/api/list_patch";
import { ListReader, first_run, later_run, type ReaderMessage } from "../../main/api/list_reader";
import { make_item as item } from "../views/fixtures";

// Each new list is parsed anew: equal items are equal values, never the same objects.
const copy = (items: Item[]): Item[] => JSON.parse(JSON.stringify(items));

const a = item("a");
const b = item("b");
const c = item("c", { tags: ["x"] });
const old = [a, b, c];

describe("a new list as a patch", () => {
  const cases: [string, Item[], { keys: string[]; removed: string[]; order: boolean }][] = [
    ["nothing changed", [a, b, c], { keys: [], removed: [], order: false }],
    ["one field", [a, item("b", { favorite: true }), c], { keys: ["b"], removed: [], order: false }],
    ["a nested field", [a, b, item("c", { tags: ["x", "y"] })], { keys: ["c"], removed: [], order: false }],
    ["an asset added", [a, b, item("c", { tags: ["x"], assets: [{ kind: "image", file: "m/1.jpg" }] })], { keys: ["c"], removed: [], order: false }],
    ["a field gone", [a, b, { ...c, author: undefined } as unknown as Item], { keys: ["c"], removed: [], order: false }],
    ["a new item first", [item("n"), a, b, c], { keys: ["n"], removed: [], order: true }],
    ["one removed", [a, c], { keys: [], removed: ["b"], order: false }],
    ["all removed", [], { keys: [], removed: ["a", "b", "c"], order: false }],
    ["moved", [b, a, c], { keys: [], removed: [], order: true }],
    ["removed and added", [a, item("n"), c], { keys: ["n"], removed: ["b"], order: true }],
    ["an id twice", [a, b, item("b", { title: "again" }), c], { keys: ["b\u00001"], removed: [], order: true }],
  ];

  it.each(cases)("%s: only what changed, applied back to the new list", (_name, next, want) => {
    const before = new KeyedList(old);
    const patch = diff_lists(before, new KeyedList(copy(next)));
    expect(patch.keys).toEqual(want.keys);
    expect(patch.removed).toEqual(want.removed);
    expect(patch.order !== null).toBe(want.order);
    const after = apply_patch(before, patch);
    expect(after.items).toEqual(next);
    expect(after.keys).toEqual(list_keys(next));
    // Unchanged items are the old objects.
    for (const [at, entry] of after.items.entries())
      if (!want.keys.includes(after.keys[at])) expect(old).toContain(entry);
  });

  it("keys name the later occurrences of an id apart", () => {
    expect(list_keys([a, b, a, a])).toEqual(["a", "b", "a\u00001", "a\u00002"]);
  });
});

function reader() {
  const messages: ReaderMessage[] = [];
  const pending = new Map<string, (value: unknown) => void>();
  const failing = new Set<string>();
  const list = new ListReader(
    (message) => messages.push(message),
    (reply) =>
      failing.has(reply.stream)
        ? Promise.reject("the reply could not be read (404)")
        : new Promise((resolve) => pending.set(reply.stream, resolve)),
  );
  // The list as the page holds it after every message so far.
  let held = new KeyedList();
  let changed: { keys: string[]; items: Item[] } = { keys: [], items: [] };
  const take = () => {
    for (const message of messages.splice(0)) {
      if (message.kind === "items") {
        changed.keys.push(...message.keys);
        changed.items.push(...message.items);
      } else if (message.kind === "done") {
        held = apply_patch(held, { ...changed, removed: message.removed, order: message.order });
        changed = { keys: [], items: [] };
      }
    }
    return held.items;
  };
  return { list, messages, pending, failing, take };
}

describe("the list's reader", () => {
  it("a read that ends after a later one is dropped", async () => {
    const r = reader();
    const first = r.list.read(1, { stream: "one" });
    const second = r.list.read(2, { stream: "two" });
    r.pending.get("two")!(copy([item("n"), a]));
    await second;
    r.pending.get("one")!(copy([a]));
    await first;
    expect(r.take()).toEqual([item("n"), a]);
  });

  it("a failed read is reported and keeps the last list, against which the next read is compared", async () => {
    const r = reader();
    await r.list.read(1, JSON.stringify([a, b]));
    const shown = r.take();
    r.failing.add("broken");
    await r.list.read(2, { stream: "broken" });
    expect(r.messages).toEqual([
      { seq: 2, kind: "failed", error: "the reply could not be read (404)" },
    ]);
    expect(r.take()).toBe(shown);
    await r.list.read(3, JSON.stringify([a, item("b", { favorite: true })]));
    expect(r.messages.map((m) => m.kind)).toEqual(["items", "done"]);
    expect(r.messages[0]).toMatchObject({ keys: ["b"] });
    const now = r.take();
    expect(now[0]).toBe(shown[0]);
    expect(now[1].favorite).toBe(true);
  });

  it("a reply that is not a list fails and keeps the last list", async () => {
    const r = reader();
    await r.list.read(1, "{}");
    expect(r.messages).toMatchObject([{ kind: "failed" }]);
  });

  it("hands a first long list over in runs: a screenful first, then larger ones", async () => {
    const r = reader();
    const many = Array.from({ length: first_run + later_run + 5 }, (_, i) => item(`i${i}`));
    await r.list.read(1, JSON.stringify(many));
    const runs = r.messages.filter((m) => m.kind === "items").map((m) => m.keys.length);
    expect(runs).toEqual([first_run, later_run, 5]);
    expect(r.take()).toEqual(many);
  });
});
