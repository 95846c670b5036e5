// The comments an open panel has loaded, list by list: the note's comments, and the replies of
// each comment whose replies were opened. They are kept by the comments worker
// (comments_worker.ts), which also reads each page's reply, so that the window neither parses nor
// holds a page of any length and gets only the rows it shows. Each page stays as its reply's text
// (comment_page_text.ts); a row is parsed when it is asked for.
import { type CommandReply, replyBytes } from "../../../shared/command_reply";
import type { Comment } from "../../api/service_types";
import { CommentPageText } from "./comment_page_text";

/** What one page added to its list: the page's paging fields, where its comments start in the list
 * and the list's length after it. */
export interface PageAdded {
  start: number;
  count: number;
  nextCursor: string;
  nextIndex: number;
  pageArea: string;
  hasMore: boolean;
}

export type ListRequest =
  /** Reads a page's reply and appends its comments to the list, as received. */
  | { op: "add"; list: number; reply: CommandReply }
  /** The list's rows from `from` up to `to` (exclusive), fewer at its end. */
  | { op: "rows"; list: number; from: number; to: number };

/** A request to the worker and its answer, matched by `id`. */
export interface ListCall {
  id: number;
  request: ListRequest;
}
export type ListAnswer =
  | { id: number; value: PageAdded | Comment[] }
  | { id: number; error: string };

// One list's pages in order, each with the list position of its first comment.
interface HeldList {
  pages: CommentPageText[];
  firsts: number[];
  count: number;
}

export class CommentLists {
  private readonly lists = new Map<number, HeldList>();

  answer(request: ListRequest): Promise<PageAdded | Comment[]> {
    switch (request.op) {
      case "add":
        return this.add(request.list, request.reply);
      case "rows":
        return Promise.resolve(this.rows(request.list, request.from, request.to));
    }
  }

  async add(list: number, reply: CommandReply): Promise<PageAdded> {
    const page = CommentPageText.read(await replyBytes(reply));
    let held = this.lists.get(list);
    if (!held) {
      held = { pages: [], firsts: [], count: 0 };
      this.lists.set(list, held);
    }
    const start = held.count;
    held.pages.push(page);
    held.firsts.push(start);
    held.count += page.length;
    const { nextCursor, nextIndex, pageArea, hasMore } = page.paging;
    return {
      start,
      count: held.count,
      nextCursor: nextCursor!,
      nextIndex: nextIndex!,
      pageArea: pageArea!,
      hasMore: hasMore!,
    };
  }

  rows(list: number, from: number, to: number): Comment[] {
    const held = this.lists.get(list);
    if (!held) return [];
    const rows: Comment[] = [];
    for (let i = 0; i < held.pages.length && from < to; i++) {
      const first = held.firsts[i];
      const page = held.pages[i];
      if (from >= first + page.length) continue;
      const got = page.comments(from - first, to - first);
      for (const row of got) rows.push(row);
      from = first + page.length;
    }
    return rows;
  }
}
