// Long comment pages the shell keeps: the page reads their rows a few at a time from the shell's
// loopback server and lets them go when the panel closes.
import { act, createElement } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { CommandReply, StreamedReply } from "../../shared/command_reply";
import type { Comment, CommentPage } from "../../main/api/service_types";
import { CommentsPanel } from "../../main/viewer/comments/CommentsPanel";
import { CommentLists } from "../../main/viewer/comments/comment_lists";
import { CommentStore } from "../../main/viewer/comments/comment_store";
import { installFakeShell } from "../fake-shell";
import { settle } from "../foundations/render_hook";
import { render, texts } from "../views/render";
import { click_more, comment, note, page } from "./comment_fixtures";

const base = "http://127.0.0.1:41234/0123abcd/.reply/";

/** A stand-in for the shell's loopback server holding marked replies: answers a range of rows, a
 * release and the whole text, each fetch recorded; an address given a status answers with it, one
 * given 0 fails as an unreachable server does. */
function rows_server() {
  const kept = new Map<string, CommentPage>();
  const fetched: string[] = [];
  const inits: (RequestInit | undefined)[] = [];
  const statuses = new Map<string, number>();
  vi.stubGlobal("fetch", async (url: string, init?: RequestInit) => {
    fetched.push(url);
    inits.push(init);
    const status = statuses.get(url);
    if (status === 0) throw new TypeError("Load failed");
    if (status) return new Response("", { status });
    const range = /^(.*)\/rows\/(\d+)-(\d+)$/.exec(url);
    if (range) {
      const held = kept.get(range[1]);
      if (!held) return new Response("", { status: 404 });
      const rows = held.comments.slice(Number(range[2]), Number(range[3]));
      return new Response(JSON.stringify(rows), {
        headers: { "Content-Type": "application/json" },
      });
    }
    const release = /^(.*)\/release$/.exec(url);
    if (release) {
      kept.delete(release[1]);
      return new Response(null, { status: 204 });
    }
    const whole = kept.get(url);
    return whole ? new Response(JSON.stringify(whole)) : new Response("", { status: 404 });
  });
  let next = 0;
  return {
    fetched,
    inits,
    statuses,
    /** Keeps the page and hands over its marked reply. */
    keep(held: CommentPage): Required<StreamedReply> {
      const stream = `${base}t${next++}`;
      kept.set(stream, held);
      const head = JSON.stringify({ ...held, comments: [] });
      return { stream, rows: held.comments.length, head };
    },
  };
}

const ids = (prefix: string, n: number) =>
  Array.from({ length: n }, (_, i) => comment(`${prefix}${i}`));

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("CommentsPanel with a page the shell keeps", () => {
  let view: ReturnType<typeof render> | undefined;
  // A closed panel releases its pages a moment later: before the next test's server.
  afterEach(async () => {
    view?.unmount();
    view = undefined;
    await settle();
  });

  const answer_in_turn = (shell: ReturnType<typeof installFakeShell>, replies: unknown[]) => {
    shell.postMessage.mockImplementation(async (message) => {
      shell.calls.push(message);
      return replies.shift() as never;
    });
  };

  it("shows a 20,000-comment page a step at a time, fetching only the rows shown", async () => {
    const server = rows_server();
    const shell = installFakeShell();
    const reply = server.keep(page(ids("", 20_000), { hasMore: true }));
    answer_in_turn(shell, [reply]);
    view = render(createElement(CommentsPanel, { url: note, onToast: vi.fn() }));
    await settle();
    const panel = view.container;
    // The panel asks for 10 rows a frame.
    const ranges = (from: number, to: number) =>
      Array.from({ length: (to - from) / 10 }, (_, i) => from + i * 10).map(
        (at) => `${reply.stream}/rows/${at}-${at + 10}`,
      );
    expect(texts(panel, ".comment-text")).toEqual(ids("", 50).map((c) => c.text));
    expect(server.fetched).toEqual(ranges(0, 50));
    expect(server.inits.every((init) => init?.cache === "no-store")).toBe(true);
    await click_more(panel, "显示更多评论");
    expect(panel.querySelectorAll(".comments > .comment")).toHaveLength(100);
    expect(texts(panel, ".comment-text").at(-1)).toBe("评论99");
    expect(server.fetched).toEqual(ranges(0, 100));
  });

  it("pages on from the paging fields of the head", async () => {
    const server = rows_server();
    const shell = installFakeShell();
    answer_in_turn(shell, [
      server.keep(
        page(ids("a", 2), { nextCursor: "c2", nextIndex: 7, pageArea: "FOLDED", hasMore: true }),
      ),
      JSON.stringify(page([comment("b")])),
    ]);
    view = render(createElement(CommentsPanel, { url: note, onToast: vi.fn() }));
    await settle();
    await click_more(view.container, "加载更多评论");
    expect(shell.calls.map((call) => call.args)).toEqual([
      { url: note, cursor: "", index: 0, pageArea: "UNFOLDED" },
      { url: note, cursor: "c2", index: 7, pageArea: "FOLDED" },
    ]);
    expect(texts(view.container, ".comment-text")).toEqual(["评论a0", "评论a1", "评论b"]);
    expect(view.container.querySelector(".comments-more")).toBeNull();
    expect(server.fetched).toEqual([`${base}t0/rows/0-2`]);
  });

  it("releases its page when it closes, and a page that comes once it closed at once", async () => {
    const server = rows_server();
    const shell = installFakeShell();
    const releases = () => server.fetched.filter((url) => url.endsWith("/release"));
    const shown = server.keep(page(ids("", 3)));
    answer_in_turn(shell, [shown]);
    view = render(createElement(CommentsPanel, { url: note, onToast: vi.fn() }));
    await settle();
    expect(releases()).toEqual([]);
    view.unmount();
    await settle();
    expect(releases()).toEqual([`${shown.stream}/release`]);

    let answer!: (reply: unknown) => void;
    shell.postMessage.mockImplementation(() => new Promise((done) => (answer = done)) as never);
    view = render(createElement(CommentsPanel, { url: note, onToast: vi.fn() }));
    await settle();
    view.unmount();
    view = undefined;
    await settle();
    const late = server.keep(page(ids("", 3)));
    await act(async () => answer(late));
    await settle();
    expect(releases()).toEqual([`${shown.stream}/release`, `${late.stream}/release`]);
  });
});

describe("CommentLists with pages the shell keeps", () => {
  it("adds a marked page from its head alone, never fetching the whole text", async () => {
    const server = rows_server();
    const lists = new CommentLists();
    const reply = server.keep(
      page(ids("", 30), { nextCursor: "n", nextIndex: 4, pageArea: "FOLDED", hasMore: true }),
    );
    expect(await lists.add(1, reply)).toEqual({
      start: 0,
      count: 30,
      nextCursor: "n",
      nextIndex: 4,
      pageArea: "FOLDED",
      hasMore: true,
    });
    expect(server.fetched).toEqual([]);
  });

  // Pages of a list in order: "m" a marked page, "t" one handed over as text, "s" an unmarked
  // address read whole; the rows asked for and the ranges each asks of the shell.
  it.each([
    { pages: "mt", ask: [[0, 10], [10, 14], [14, 30]], ranges: ["0-10", "10-12"] },
    { pages: "tm", ask: [[0, 10], [10, 14], [14, 30]], ranges: ["0-2", "2-12"] },
    { pages: "mm", ask: [[0, 10], [10, 14], [22, 40]], ranges: ["0-10", "10-12", "0-2", "10-12"] },
    { pages: "sm", ask: [[11, 13], [13, 99]], ranges: ["0-1", "1-12"] },
  ])("hands out the rows of pages $pages in order, asking $ranges", async (table) => {
    const { pages, ask, ranges } = table;
    const server = rows_server();
    const lists = new CommentLists();
    const all: Comment[] = [];
    const streams: string[] = [];
    for (const [i, kind] of [...pages].entries()) {
      const held = page(ids(`${kind}${i}-`, 12));
      all.push(...held.comments);
      let reply: CommandReply = JSON.stringify(held);
      if (kind === "m") {
        reply = server.keep(held);
        streams.push(reply.stream);
      } else if (kind === "s") {
        reply = { stream: server.keep(held).stream };
      }
      await lists.add(1, reply);
    }
    const whole_reads = server.fetched.length;
    for (const [from, to] of ask) {
      expect(await lists.rows(1, from, to)).toEqual(all.slice(from, to));
    }
    const asked = server.fetched.slice(whole_reads);
    expect(asked.map((url) => url.replace(/^.*\/rows\//, ""))).toEqual(ranges);
    const of_marked = (url: string) => streams.some((stream) => url.startsWith(`${stream}/rows/`));
    expect(asked.every(of_marked)).toBe(true);
  });

  it.each([
    { status: 404, why: "404" },
    { status: 500, why: "500" },
    { status: 0, why: "Load failed" },
  ])("fails a rows call with the text of a $why answer", async ({ status, why }) => {
    const server = rows_server();
    const store = new CommentStore();
    const list = store.newList();
    const reply = server.keep(page(ids("", 30)));
    await store.add(list, reply);
    server.statuses.set(`${reply.stream}/rows/10-20`, status);
    await expect(store.rows(list, 10, 20)).rejects.toBe(`the comments could not be read (${why})`);
    expect(await store.rows(list, 20, 30)).toEqual(ids("", 30).slice(20));
  });
});

/** A stand-in for the comments worker that answers nothing: the store's own side is what counts. */
class SilentWorker {
  onmessage: unknown = null;
  onerror: unknown = null;
  postMessage() {}
  terminate() {}
}

describe("CommentStore releases", () => {
  it.each([
    { where: "on the window's thread", worker: undefined },
    { where: "with a worker", worker: SilentWorker },
  ])("each marked page it was given once, $where", async ({ worker }) => {
    vi.stubGlobal("Worker", worker);
    const server = rows_server();
    const store = new CommentStore();
    const marked = [server.keep(page(ids("a", 3))), server.keep(page(ids("b", 3)))];
    const unmarked = { stream: server.keep(page(ids("c", 3))).stream };
    void store.add(store.newList(), marked[0]);
    void store.add(store.newList(), JSON.stringify(page(ids("d", 1))));
    void store.add(store.newList(), unmarked);
    void store.add(store.newList(), marked[1]);
    await settle();
    const releases = () => server.fetched.filter((url) => url.endsWith("/release"));
    expect(releases()).toEqual([]);
    store.close();
    store.close();
    await settle();
    expect(releases()).toEqual(marked.map((reply) => `${reply.stream}/release`));
    const release_inits = server.inits.filter((_, i) => server.fetched[i].endsWith("/release"));
    expect(release_inits).toEqual(marked.map(() => ({ mode: "no-cors", cache: "no-store" })));
  });
});
