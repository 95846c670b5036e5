// The window's side of the comments worker: one per open panel, started by its first call and ended
// when the panel closes, which frees every comment the panel loaded, and lets the shell drop every
// long page it keeps for the panel. Where no worker can run (the page tests), the same lists are
// kept on the window's thread.
import { type CommandReply, type StreamedReply, is_marked } from "../../../shared/command_reply";
import type { Comment } from "../../api/service_types";
import { CommentLists, type ListAnswer, type ListRequest, type PageAdded } from "./comment_lists";
import { releaseReply } from "./comment_page_rows";

interface Waiting {
  resolve(value: PageAdded | Comment[]): void;
  reject(error: string): void;
}

export class CommentStore {
  private worker: Worker | null = null;
  private local: CommentLists | null = null;
  private closed = false;
  private readonly waiting = new Map<number, Waiting>();
  private nextCall = 1;
  private nextList = 1;
  // The replies the shell keeps for the panel, released when it closes.
  private readonly kept: StreamedReply[] = [];

  /** A new, empty list. */
  newList(): number {
    return this.nextList++;
  }

  /** Reads a page's reply and appends its comments to the list. */
  add(list: number, reply: CommandReply): Promise<PageAdded> {
    if (is_marked(reply)) {
      if (this.closed) releaseReply(reply);
      else this.kept.push(reply);
    }
    return this.call({ op: "add", list, reply }) as Promise<PageAdded>;
  }

  /** The list's rows from `from` up to `to` (exclusive). */
  rows(list: number, from: number, to: number): Promise<Comment[]> {
    return this.call({ op: "rows", list, from, to }) as Promise<Comment[]>;
  }

  /** A reply the panel will not show: the shell may drop it. */
  drop(reply: CommandReply): void {
    if (is_marked(reply)) releaseReply(reply);
  }

  /** Ends the worker and releases the replies the shell keeps for the panel. Calls still waiting,
   * and any later call, never settle: the panel that made them is gone, and a failure would reach
   * the user as a notice about nothing; a page given later is released at once. */
  close(): void {
    this.closed = true;
    for (const reply of this.kept.splice(0)) releaseReply(reply);
    this.worker?.terminate();
    this.worker = null;
    this.local = null;
    this.waiting.clear();
  }

  private call(request: ListRequest): Promise<PageAdded | Comment[]> {
    if (this.closed) return new Promise(() => {});
    if (!this.worker && !this.local) this.start();
    if (this.local) return this.local.answer(request);
    const id = this.nextCall++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      this.worker!.postMessage({ id, request });
    });
  }

  private start(): void {
    if (typeof Worker === "undefined") {
      this.local = new CommentLists();
      return;
    }
    const worker = new Worker(new URL("./comments_worker.ts", import.meta.url), {
      type: "module",
      name: "comments",
    });
    worker.onmessage = ({ data }: MessageEvent<ListAnswer>) => {
      const waiting = this.waiting.get(data.id);
      this.waiting.delete(data.id);
      if ("error" in data) waiting?.reject(data.error);
      else waiting?.resolve(data.value);
    };
    // A worker that cannot start, or stops, fails the calls it was given.
    worker.onerror = (event) => {
      event.preventDefault();
      this.fail_all(`the comments could not be read (${event.message || "the worker stopped"})`);
    };
    this.worker = worker;
  }

  private fail_all(error: string): void {
    for (const waiting of this.waiting.values()) waiting.reject(error);
    this.waiting.clear();
  }
}
