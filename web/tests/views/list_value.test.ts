import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it } from "vitest";
import type { Item } from "../../main/api/library_types";
import { folder_choices } from "../../main/views/folder_choices";
import { same_figures } from "../../main/views/home_figures";
import { same_collection, use_list_value } from "../../main/views/use_list_value";
import "../foundations/render_hook";
import { make_item } from "./fixtures";

const unmounts: (() => void)[] = [];
afterEach(() => unmounts.splice(0).forEach((unmount) => unmount()));

// Mounts the hook over a list that the test replaces; counts the derivations.
function mount(derive: (items: readonly Item[]) => unknown, same = same_collection) {
  let runs = 0;
  let value: unknown;
  const counted = (items: readonly Item[]) => {
    runs += 1;
    return derive(items);
  };
  function Probe({ list }: { list: Item[] }) {
    value = use_list_value(list, counted, same);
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
