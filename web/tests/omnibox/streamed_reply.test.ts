import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke } from "../../shared/event";
import { installFakeShell } from "../fake-shell";

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("a large reply read from its address", () => {
  function shell_answering_with(address: string, body: string, status = 200) {
    const shell = installFakeShell();
    shell.postMessage.mockImplementation(async () => ({ stream: address }) as never);
    const fetched: string[] = [];
    vi.stubGlobal("fetch", async (url: string) => {
      fetched.push(url);
      return new Response(body, { status });
    });
    return fetched;
  }

  it("resolves with the parsed text, keys in their order", async () => {
    const address = "http://127.0.0.1:41234/0123abcd/.reply/abc";
    const body = '[{"id":"b","url":"","title":"标题"},{"id":"a"}]';
    const fetched = shell_answering_with(address, body);
    const items = await invoke<Record<string, unknown>[]>("list_items");
    expect(fetched).toEqual([address]);
    expect(items).toEqual([{ id: "b", url: "", title: "标题" }, { id: "a" }]);
    expect(Object.keys(items[0])).toEqual(["id", "url", "title"]);
  });

  it("rejects with a text when the address answers nothing", async () => {
    shell_answering_with("http://127.0.0.1:41234/0123abcd/.reply/gone", "", 404);
    await expect(invoke("list_items")).rejects.toBeTypeOf("string");
  });
});
