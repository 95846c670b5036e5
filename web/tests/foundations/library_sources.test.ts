import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { use_items, use_library_info } from "../../main/api/library_sources";
import { installFakeShell } from "../fake-shell";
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

it("a list read that ends after a later one does not replace the newer list", async () => {
  const pending: ((text: string) => void)[] = [];
  shell.postMessage.mockImplementation(async (message) => {
    shell.calls.push(message);
    if (message.cmd !== "list_items") return "1";
    return new Promise<string>((resolve) => pending.push(resolve));
  });
  const { result } = mount(use_items);
  await settle();
  deliver("library-changed");
  await settle();
  expect(pending).toHaveLength(2);
  pending[1](JSON.stringify([{ id: "new" }, { id: "a" }]));
  await settle();
  pending[0](JSON.stringify([{ id: "a" }]));
  await settle();
  expect(result.current).toEqual([{ id: "new" }, { id: "a" }]);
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
