import { gzipSync } from "node:zlib";
import { afterEach, describe, expect, it, vi } from "vitest";
import { replyBytes } from "../../shared/command_reply";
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

  it("unpacks a compressed reply into one buffer of the length the server gives beside it", async () => {
    const address = "http://127.0.0.1:41234/0123abcd/.reply/bytes";
    const text = JSON.stringify([{ id: "a", text: "评论".repeat(50000) }]);
    const bytes = new TextEncoder().encode(text);
    const answer = (length: number) =>
      shell_answering_with(address, gzipSync(text), 200, {
        "Content-Type": "application/gzip",
        "X-Reply-Length": String(length),
      });
    answer(bytes.length);
    expect(await replyBytes({ stream: address })).toEqual(bytes);
    // The buffer is the size given: a text longer than that is refused, not grown into.
    answer(bytes.length - 1);
    await expect(replyBytes({ stream: address })).rejects.toBeTypeOf("string");
  });

  it("lets each piece of the body go once it is read, packed or not", async () => {
    const address = "http://127.0.0.1:41234/0123abcd/.reply/pieces";
    const text = JSON.stringify(Array.from({ length: 3000 }, (_, i) => ({ id: `c${i}`, text: `第 ${i} 条评论` })));
    const bytes = new TextEncoder().encode(text);
    const cases: { body: Uint8Array; headers: Record<string, string> }[] = [
      { body: new Uint8Array(gzipSync(text)), headers: { "Content-Type": "application/gzip", "X-Reply-Length": String(bytes.length) } },
      { body: bytes, headers: { "Content-Length": String(bytes.length) } },
    ];
    for (const { body, headers } of cases) {
      const pieces: Uint8Array[] = [];
      for (let at = 0; at < body.length; at += 8192) pieces.push(body.slice(at, at + 8192));
      const released = new Set<Uint8Array>();
      for (const piece of pieces)
        Object.defineProperty(piece.buffer, "transfer", {
          value: (length: number) => (released.add(piece), new ArrayBuffer(length)),
        });
      const stream = new ReadableStream<Uint8Array>({
        start(controller) {
          for (const piece of pieces) controller.enqueue(piece);
          controller.close();
        },
      });
      vi.stubGlobal("fetch", async () => new Response(stream, { headers }));
      expect(new TextDecoder().decode(await replyBytes({ stream: address }))).toBe(text);
      expect(pieces.filter((piece) => !released.has(piece))).toEqual([]);
    }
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
