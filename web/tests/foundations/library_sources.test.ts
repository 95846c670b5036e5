import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { use_items, use_library_info } from "../../main/api/library_sources";
import type { Item } from "../../main/api/library_types";
import { installFakeShell } from "../fake-shell";
import { make_item } from "../views/fixtures";
import { deliver, render_hook, settle } from "./render_hook";

let shell: ReturnType<typeof installFakeShell>;
const unmounts: (() => void)[] = [];

beforeEach(() => {
  shell = installFakeShell();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  for (const unmount of unmounts.splice(0)) unmount();
  vi.restoreAllMocks();
});

function mount<T>(hook: () => T) {
  const view = render_hook(hook);
  unmounts.push(view.unmount);
  return view;
}

const count = (cmd: string) => shell.calls.filter((call) => call.cmd === cmd).length;

const sources: [string, () => unknown, string, unknown, unknown, unknown][] = [
  ["use_items", use_items, "list_items", [], [{ id: "a" }], [{ id: "b" }, { id: "a" }]],
  ["use_library_info", use_library_info, "library_info", null, { itemCount: 1 }, { itemCount: 2 }],
];

describe.each(sources)("%s", (_name, hook, cmd, initial, first, second) => {
  it("starts empty, then holds each reply, read again on every library-changed", async () => {
    shell.answers.set(cmd, { value: first });
    const { result } = mount(hook);
    expect(result.current).toEqual(initial);
    await settle();
    expect(result.current).toEqual(first);
    shell.answers.set(cmd, { value: second });
    deliver("library-changed");
    deliver("library-changed");
    await settle();
    expect(count(cmd)).toBe(3);
    expect(result.current).toEqual(second);
  });

  it("keeps the last value when a read fails, and tries again at the next event", async () => {
    shell.answers.set(cmd, { value: first });
    const { result } = mount(hook);
    await settle();
    shell.answers.set(cmd, { error: "boom" });
    deliver("library-changed");
    await settle();
    expect(result.current).toEqual(first);
    expect(console.error).toHaveBeenCalledWith("boom");
    shell.answers.set(cmd, { value: second });
    deliver("library-changed");
    await settle();
    expect(result.current).toEqual(second);
  });

  it("stops reading after unmount", async () => {
    shell.answers.set(cmd, { value: first });
    const { unmount } = render_hook(hook);
    await settle();
    unmount();
    await settle();
    deliver("library-changed");
    await settle();
    expect(count(cmd)).toBe(1);
  });
});

it("one library-changed reads both sources once each", async () => {
  mount(use_items);
  mount(use_library_info);
  await settle();
  deliver("library-changed");
  deliver("library-changed");
  await settle();
  expect([count("list_items"), count("library_info")]).toEqual([3, 3]);
});

it("the figures are read again on every change, also one the list reads by id or not at all", async () => {
  shell.answers.set("list_items", { value: [] });
  shell.answers.set("get_items", { value: [] });
  mount(use_items);
  mount(use_library_info);
  await settle();
  deliver("library-changed", { all: false, ids: ["a"], removed: [] });
  await settle();
  deliver("library-changed", { all: false, ids: [], removed: [] });
  await settle();
  expect([count("list_items"), count("get_items"), count("library_info")]).toEqual([1, 1, 3]);
});

it("a new list keeps the objects of unchanged items, and a list that did not change is not handed on", async () => {
  const a = { id: "a", title: "A", tags: ["x"] };
  const b = { id: "b", title: "B", tags: [] };
  shell.answers.set("list_items", { value: [a, b] });
  const { result } = mount(use_items);
  await settle();
  const first = result.current;
  expect(first).toEqual([a, b]);
  deliver("library-changed");
  await settle();
  expect(result.current).toBe(first);
  shell.answers.set("list_items", { value: [{ id: "n" }, a, { ...b, title: "B2" }] });
  deliver("library-changed");
  await settle();
  expect(result.current).toEqual([{ id: "n" }, a, { ...b, title: "B2" }]);
  expect(result.current[1]).toBe(first[0]);
});

// The library the fake shell answers from, newest first: list_items gives it whole, get_items the
// items of the ids asked for, in the list's order.
function serve(library: Item[]) {
  shell.answers.set("list_items", () => ({ value: library }));
  shell.answers.set("get_items", (args) => ({
    value: library.filter((item) => (args.ids as string[]).includes(item.id)),
  }));
}

const at = (id: string, createdAt: string, fields: Partial<Item> = {}) =>
  make_item(id, { createdAt, ...fields });
const ids = (items: Item[]) => items.map((item) => item.id);
const asked = () => shell.calls.filter((call) => call.cmd === "get_items").map((call) => call.args.ids);

describe("use_items after a change", () => {
  const a = at("a", "2026-03-12T08:00:00Z");
  const b = at("b", "2026-03-11T08:00:00Z");
  const c = at("c", "2026-03-10T08:00:00Z");
  const cases: [string, Item[], unknown, string[][], string[]][] = [
    ["an edit", [a, { ...b, title: "改过" }, c], { all: false, ids: ["b"], removed: [] }, [["b"]], ["a", "b", "c"]],
    [
      "a capture, first",
      [at("n", "2026-03-13T00:00:00Z"), a, b, c],
      { all: false, ids: ["n"], removed: [] },
      [["n"]],
      ["n", "a", "b", "c"],
    ],
    ["a delete, with nothing to read", [a, c], { all: false, ids: [], removed: ["b"] }, [], ["a", "c"]],
    [
      "an older item from a sync pass, placed by its time",
      [a, at("o", "2026-03-11T08:00:00.5Z"), b, c],
      { all: false, ids: ["o"], removed: [] },
      [["o"]],
      ["a", "o", "b", "c"],
    ],
    ["a change of the collections alone", [a, b, c], { all: false, ids: [], removed: [] }, [], ["a", "b", "c"]],
  ];

  it.each(cases)("%s: reads only the ids named, and the list is the library's", async (_name, after, change, reads, order) => {
    const library = [a, b, c];
    serve(library);
    const { result } = mount(use_items);
    await settle();
    const before = result.current;
    library.splice(0, library.length, ...after);
    deliver("library-changed", change);
    await settle();
    expect(asked()).toEqual(reads);
    expect(count("list_items")).toBe(1);
    expect(result.current).toEqual(after);
    expect(ids(result.current)).toEqual(order);
    // Items the change did not name keep their objects; a change of nothing keeps the list.
    const named = [...(change as { ids: string[] }).ids, ...(change as { removed: string[] }).removed];
    for (const item of result.current) if (!named.includes(item.id)) expect(before).toContain(item);
    if (named.length === 0) expect(result.current).toBe(before);
  });

  it("a change of all reads the whole list again", async () => {
    const library = [a, b];
    serve(library);
    const { result } = mount(use_items);
    await settle();
    const before = result.current;
    library.splice(0, 2, at("i", "2026-03-14T00:00:00Z"), b, c);
    deliver("library-changed", { all: true, ids: [], removed: [] });
    await settle();
    expect([count("list_items"), count("get_items")]).toEqual([2, 0]);
    expect(ids(result.current)).toEqual(["i", "b", "c"]);
    // The whole read keeps the objects of the items that did not change.
    expect(result.current[1]).toBe(before[1]);
  });

  it("changes that come while a read by id is under way are read after it, together: nothing missed, nothing stale", async () => {
    const library = [a, b, c];
    serve(library);
    const held: ((text: string) => void)[] = [];
    const { result } = mount(use_items);
    await settle();
    const answer = shell.postMessage.getMockImplementation()!;
    shell.postMessage.mockImplementation(async (message) => {
      if (message.cmd !== "get_items") return answer(message);
      shell.calls.push(message);
      // Read now, answered when the test says: the reply holds the library as it was then.
      const reply = JSON.stringify(library.filter((item) => (message.args.ids as string[]).includes(item.id)));
      return new Promise<string>((resolve) => held.push(() => resolve(reply)));
    });
    library[0] = { ...a, title: "一" };
    deliver("library-changed", { all: false, ids: ["a"], removed: [] });
    await settle();
    // Meanwhile: a again, a capture and a removal.
    library[0] = { ...a, title: "二" };
    library.unshift(at("n", "2026-03-13T00:00:00Z"));
    library.splice(library.indexOf(b), 1);
    deliver("library-changed", { all: false, ids: ["a"], removed: [] });
    deliver("library-changed", { all: false, ids: ["n"], removed: [] });
    deliver("library-changed", { all: false, ids: [], removed: ["b"] });
    await settle();
    expect(asked()).toEqual([["a"]]);
    held[0]("");
    await settle();
    expect(asked()).toEqual([["a"], ["a", "n"]]);
    held[1]("");
    await settle();
    expect(result.current).toEqual(library);
    expect(result.current.map((item) => item.title)).toEqual([library[0].title, "二", c.title]);
    expect(count("list_items")).toBe(1);
  });

  it("a change that comes while the whole list is read is read after it", async () => {
    const library = [a, b];
    serve(library);
    const pending: (() => void)[] = [];
    const answer = shell.postMessage.getMockImplementation()!;
    shell.postMessage.mockImplementation(async (message) => {
      if (message.cmd !== "list_items") return answer(message);
      shell.calls.push(message);
      const reply = JSON.stringify(library);
      return new Promise<string>((resolve) => pending.push(() => resolve(reply)));
    });
    const { result } = mount(use_items);
    await settle();
    library.unshift(at("n", "2026-03-13T00:00:00Z"));
    deliver("library-changed", { all: false, ids: ["n"], removed: [] });
    await settle();
    expect(count("get_items")).toBe(0);
    pending[0]();
    await settle();
    expect(asked()).toEqual([["n"]]);
    expect(ids(result.current)).toEqual(["n", "a", "b"]);
  });

  it("a failed read by id falls back to the whole read; after a failed whole read the next change reads it whole", async () => {
    const library = [a, b, c];
    serve(library);
    const { result } = mount(use_items);
    await settle();
    library[1] = { ...b, title: "改过" };
    shell.answers.set("get_items", { error: "读不到" });
    deliver("library-changed", { all: false, ids: ["b"], removed: [] });
    await settle();
    expect(console.error).toHaveBeenCalledWith("读不到");
    expect(count("list_items")).toBe(2);
    expect(result.current).toEqual(library);

    serve(library);
    shell.answers.set("list_items", { error: "也读不到" });
    deliver("library-changed", { all: true, ids: [], removed: [] });
    await settle();
    expect(count("list_items")).toBe(3);
    serve(library);
    library.splice(2, 1);
    library.unshift(at("n", "2026-03-13T00:00:00Z"));
    deliver("library-changed", { all: false, ids: ["n"], removed: [] });
    await settle();
    expect(count("list_items")).toBe(4);
    expect(result.current).toEqual(library);
  });
});
