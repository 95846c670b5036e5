import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  convertFileSrc,
  convertFileStreamSrc,
  getCurrentDeepLinks,
  invoke,
  listen,
  message,
  open,
  openUrl,
  revealItemInDir,
  save,
} from "../shared/event";
import { installFakeShell } from "./fake-shell";

let shell: ReturnType<typeof installFakeShell>;

beforeEach(() => {
  shell = installFakeShell();
});

function deliver(event: string, payload: unknown) {
  window.__TESSARY_DELIVER__!({ event, payload });
}

describe("invoke", () => {
  it("posts the key, the command and its arguments, and resolves with the reply", async () => {
    shell.answers.set("get_settings", { value: { language: "en" } });
    await expect(invoke("get_settings")).resolves.toEqual({ language: "en" });
    await invoke("capture", { text: "https://x.com/a" });
    expect(shell.calls).toEqual([
      { key: "key-123", cmd: "get_settings", args: {} },
      { key: "key-123", cmd: "capture", args: { text: "https://x.com/a" } },
    ]);
  });

  it("rejects with the error text, whatever form the rejection takes", async () => {
    const cases: [unknown, string][] = [
      ["没有找到链接", "没有找到链接"],
      [new Error("Command nope not found"), "Command nope not found"],
      [{ code: 1 }, '{"code":1}'],
    ];
    for (const [rejection, text] of cases) {
      shell.answers.set("fails", { error: rejection });
      await expect(invoke("fails")).rejects.toBe(text);
    }
  });

  it("rejects with a text outside the shell", async () => {
    window.webkit = undefined;
    await expect(invoke("get_settings")).rejects.toBeTypeOf("string");
  });
});

describe("listen", () => {
  it("subscribes, receives {event, payload}, and unsubscribes with the shell's id", async () => {
    shell.answers.set("plugin:event|listen", { value: 7 });
    const got: unknown[] = [];
    const unlisten = await listen("notice", (e) => got.push(e));
    expect(shell.calls.at(-1)).toMatchObject({ cmd: "plugin:event|listen", args: { event: "notice" } });

    deliver("notice", "已保存剪贴板内容");
    deliver("library-changed", null);
    expect(got).toEqual([{ event: "notice", payload: "已保存剪贴板内容" }]);

    await unlisten();
    await unlisten();
    const unlistens = shell.calls.filter((c) => c.cmd === "plugin:event|unlisten");
    expect(unlistens.map((c) => c.args)).toEqual([{ event: "notice", id: 7 }]);
    deliver("notice", "again");
    expect(got).toHaveLength(1);
  });

  it("keeps handlers of one event apart", async () => {
    let id = 0;
    shell.answers.set("plugin:event|listen", () => ({ value: ++id }));
    const a = vi.fn();
    const b = vi.fn();
    const stopA = await listen("library-changed", a);
    await listen("library-changed", b);
    deliver("library-changed", null);
    await stopA();
    deliver("library-changed", null);
    expect(a).toHaveBeenCalledTimes(1);
    expect(b).toHaveBeenCalledTimes(2);
  });

  it("receives an event that arrives while the subscription is being answered", async () => {
    shell.answers.set("plugin:event|listen", () => {
      deliver("open-item", "id-1");
      return { value: 1 };
    });
    const handler = vi.fn();
    await listen("open-item", handler);
    expect(handler).toHaveBeenCalledWith({ event: "open-item", payload: "id-1" });
  });

  it("a refused subscription rejects with the text and keeps no handler", async () => {
    shell.answers.set("plugin:event|listen", {
      error: new Error("plugin:event|listen not allowed on window `main`"),
    });
    const handler = vi.fn();
    await expect(listen("notice", handler)).rejects.toBe(
      "plugin:event|listen not allowed on window `main`",
    );
    deliver("notice", "x");
    expect(handler).not.toHaveBeenCalled();
  });

  it("a failing handler does not stop the others", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const after = vi.fn();
    await listen("notice", () => {
      throw new Error("handler failed");
    });
    await listen("notice", after);
    deliver("notice", "x");
    expect(after).toHaveBeenCalledTimes(1);
    errors.mockRestore();
  });
});

describe("shell operations", () => {
  it("turns a path into an asset-protocol URL", () => {
    expect(convertFileSrc("/home/ann/.local/share/a b#1.jpg")).toBe(
      "tessary-asset://localhost/%2Fhome%2Fann%2F.local%2Fshare%2Fa%20b%231.jpg",
    );
    expect(convertFileSrc("/媒体/图.png")).toBe(
      "tessary-asset://localhost/%2F%E5%AA%92%E4%BD%93%2F%E5%9B%BE.png",
    );
  });

  it("turns a path into a loopback-server URL, or the asset URL without a server", () => {
    const path = "/home/ann/a b#1.mp4";
    expect(convertFileStreamSrc(path)).toBe(convertFileSrc(path));
    window.__TESSARY__ = { invokeKey: "k", label: "main", loopbackBase: "" };
    expect(convertFileStreamSrc(path)).toBe(convertFileSrc(path));
    window.__TESSARY__ = { invokeKey: "k", label: "main", loopbackBase: "http://127.0.0.1:9/s" };
    expect(convertFileStreamSrc(path)).toBe("http://127.0.0.1:9/s/%2Fhome%2Fann%2Fa%20b%231.mp4");
  });

  it("names each operation and passes its arguments", async () => {
    shell.answers.set("plugin:dialog|open", { value: ["/a", "/b"] });
    shell.answers.set("plugin:dialog|message", { value: true });
    shell.answers.set("plugin:deep-link|get_current", { value: ["tessary://capture?url=x"] });
    const filters = [{ name: "Tessary skin", extensions: ["tsskin", "zip"] }];

    expect(await open({ title: "导入", multiple: true, filters })).toEqual(["/a", "/b"]);
    expect(await save({ defaultPath: "/tmp/x.zip" })).toBeNull();
    expect(await message("确定吗？", { kind: "warning", buttons: "OkCancel" })).toBe(true);
    await openUrl("https://example.com/");
    await revealItemInDir("/tmp/x.zip");
    expect(await getCurrentDeepLinks()).toEqual(["tessary://capture?url=x"]);

    expect(shell.calls.map(({ cmd, args }) => [cmd, args])).toEqual([
      ["plugin:dialog|open", { title: "导入", multiple: true, filters }],
      ["plugin:dialog|save", { defaultPath: "/tmp/x.zip" }],
      ["plugin:dialog|message", { message: "确定吗？", kind: "warning", buttons: "OkCancel" }],
      ["plugin:opener|open_url", { url: "https://example.com/" }],
      ["plugin:opener|reveal_item_in_dir", { path: "/tmp/x.zip" }],
      ["plugin:deep-link|get_current", {}],
    ]);
  });
});
