// One page of comments that the shell keeps (a marked reply): the page holds only its length and
// paging fields, and fetches the comments of the rows asked for from the shell's loopback server,
// so that neither the window nor the comments worker ever holds or scans a long page's text.
import type { StreamedReply } from "../../../shared/command_reply";
import type { Comment, CommentPage } from "../../api/service_types";

type Paging = Omit<CommentPage, "comments">;

const failure = (why: unknown) =>
  `the comments could not be read (${why instanceof Error ? why.message : String(why)})`;

export class CommentPageRows {
  readonly length: number;
  readonly paging: Partial<Paging>;

  /** The page of a marked reply; fails as `JSON.parse` does on a head that is no page. */
  constructor(private readonly reply: Required<StreamedReply>) {
    this.length = reply.rows;
    const paging = JSON.parse(reply.head) as Partial<CommentPage>;
    delete paging.comments;
    this.paging = paging;
  }

  /** The comments from `from` up to `to` (exclusive), fewer at the page's end. */
  async comments(from: number, to: number): Promise<Comment[]> {
    to = Math.min(to, this.length);
    if (from >= to) return [];
    let response: Response;
    try {
      response = await fetch(`${this.reply.stream}/rows/${from}-${to}`, { cache: "no-store" });
    } catch (error) {
      throw failure(error);
    }
    if (!response.ok) throw failure(response.status);
    try {
      return (await response.json()) as Comment[];
    } catch (error) {
      throw failure(error);
    }
  }
}

/** Lets the shell drop a marked reply it keeps. Nothing waits for the answer, and a failure
 * changes nothing: the shell drops a reply unread for long anyway. */
export function releaseReply(reply: StreamedReply): void {
  fetch(`${reply.stream}/release`, { mode: "no-cors", cache: "no-store" }).catch(() => {});
}
