import { gzipSync } from "node:zlib";
import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke } from "../../shared/event";
import { installFakeShell } from "../fake-shell";

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("a large reply read from its address", () => {
  function shell_answering_with(
    address: string,
    body: string | Uint8Array,
    status = 200,
    headers: Record<string, string> = {},
  ) {
    const shell = installFakeShell();
    shell.postMessage.mockImplementation(async () => ({ stream: address }) as never);
    const fetched: string[] = [];
    vi.stubGlobal("fetch", async (url: string) => {
      fetched.push(url);
      return new Response(body as BodyInit, { status, headers });
    });
    return fetched;
  }

  it("decompresses a reply the loopback server sends as a gzip file", async () => {
    const address = "http://127.0.0.1:41234/0123abcd/.reply/abc";
    const text = JSON.stringify(
      Array.from({ length: 2000 }, (_, i) => ({ id: `item-${i}`, title: `标题 ${i}`, favorite: i % 2 === 0 })),
    );
    for (const type of ["application/gzip", "Application/GZIP; charset=binary"]) {
      shell_answering_with(address, gzipSync(text), 200, { "Content-Type": type });
      const items = await invoke<Record<string, unknown>[]>("list_items");
      expect(items).toEqual(JSON.parse(text));
      expect(Object.keys(items[1])).toEqual(["id", "title", "favorite"]);
    }
  });

  it("rejects with a text when a compressed reply is cut short", async () => {
    const whole = gzipSync(JSON.stringify([{ id: "a", text: "x".repeat(100000) }]));
    shell_answering_with("http://127.0.0.1:41234/0123abcd/.reply/cut", whole.subarray(0, whole.length / 2), 200, {
      "Content-Type": "application/gzip",
    });
    await expect(invoke("list_items")).rejects.toBeTypeOf("string");
  });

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
