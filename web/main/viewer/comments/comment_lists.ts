// The comments an open panel has loaded, list by list: the note's comments, and the replies of
// each comment whose replies were opened. They are kept by the comments worker
// (comments_worker.ts), which also reads each page's reply, so that the window neither parses nor
// holds a page of any length and gets only the rows it shows. A long page stays with the shell,
// which hands over its length and paging fields, and its rows are fetched when asked for
// (comment_page_rows.ts); any other page stays as its reply's text (comment_page_text.ts), a row
// parsed when it is asked for.
import { type CommandReply, is_marked, replyBytes } from "../../../shared/command_reply";
import type { Comment, CommentPage } from "../../api/service_types";
import { CommentPageRows } from "./comment_page_rows";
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

// One page of a list, of either kind.
interface HeldPage {
  readonly length: number;
  readonly paging: Partial<Omit<CommentPage, "comments">>;
  comments(from: number, to: number): Comment[] | Promise<Comment[]>;
}

// One list's pages in order, each with the list position of its first comment.
interface HeldList {
  pages: HeldPage[];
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
        return this.rows(request.list, request.from, request.to);
    }
  }

  async add(list: number, reply: CommandReply): Promise<PageAdded> {
    const page = is_marked(reply)
      ? new CommentPageRows(reply)
      : CommentPageText.read(await replyBytes(reply));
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

  async rows(list: number, from: number, to: number): Promise<Comment[]> {
    const held = this.lists.get(list);
    if (!held) return [];
    const rows: Comment[] = [];
    for (let i = 0; i < held.pages.length && from < to; i++) {
      const first = held.firsts[i];
      const page = held.pages[i];
      if (from >= first + page.length) continue;
      const got = await page.comments(from - first, to - first);
      for (const row of got) rows.push(row);
      from = first + page.length;
    }
    return rows;
  }
}
