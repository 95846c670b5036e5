// The comments an open panel has loaded, list by list: the note's comments, and the replies of
// each comment whose replies were opened. They are kept by the comments worker
// (comments_worker.ts), which also reads each page's reply, so that the window neither parses nor
// holds a page of any length and gets only the rows it shows.
import { type CommandReply, replyValue } from "../../../shared/command_reply";
import type { Comment, CommentPage } from "../../api/service_types";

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

export class CommentLists {
  private readonly lists = new Map<number, Comment[]>();

  answer(request: ListRequest): Promise<PageAdded | Comment[]> {
    switch (request.op) {
      case "add":
        return this.add(request.list, request.reply);
      case "rows":
        return Promise.resolve(this.rows(request.list, request.from, request.to));
    }
  }

  async add(list: number, reply: CommandReply): Promise<PageAdded> {
    const page = (await replyValue(reply)) as CommentPage;
    const held = this.lists.get(list);
    const start = held?.length ?? 0;
    if (held) {
      for (const comment of page.comments) held.push(comment);
    } else {
      this.lists.set(list, page.comments);
    }
    return {
      start,
      count: start + page.comments.length,
      nextCursor: page.nextCursor,
      nextIndex: page.nextIndex,
      pageArea: page.pageArea,
      hasMore: page.hasMore,
    };
  }

  rows(list: number, from: number, to: number): Comment[] {
    return this.lists.get(list)?.slice(from, to) ?? [];
  }
}
