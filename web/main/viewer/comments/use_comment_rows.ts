// The rows of one list of comments that the panel (or one comment, for its replies) shows: the
// list holds every comment its pages brought, and each step shows the next rows only, a few per
// frame, so that no frame of the window waits for a whole step's rows.
import { useRef, useState } from "react";
import type { Comment, CommentPage } from "../../api/service_types";
import { comment_rows_step } from "./comment_parts";

/** Rows added to the window in one frame. */
export const comment_rows_per_frame = 10;

export interface CommentRows {
  /** The rows shown; null before the first page. */
  rows: Comment[] | null;
  /** Whether the list holds rows beyond those of the steps taken. */
  hasHidden: boolean;
  /** Appends a page's comments to the list and shows the page's first rows; resolves once they
   * are shown. Every row loaded before is shown by then: "more" pages are offered only then. */
  add(page: CommentPage): Promise<void>;
  /** Shows the next rows; a second call while one runs does nothing. */
  showMore(): Promise<void>;
}

const next_frame = () => new Promise<void>((done) => requestAnimationFrame(() => done()));

export function useCommentRows(): CommentRows {
  const [rows, setRows] = useState<Comment[] | null>(null);
  // The rows the steps taken show, once all of them have come, and the rows the list holds.
  const [extent, setExtent] = useState({ shown: 0, count: 0 });
  const list = useRef<Comment[]>([]);
  const shown = useRef(0);
  const stepping = useRef(false);

  // Shows the list's rows from `shown` up to `to`, a frame's worth at a time.
  const reveal = async (to: number) => {
    const from = shown.current;
    shown.current = to;
    setExtent({ shown: to, count: list.current.length });
    setRows((had) => had ?? []);
    for (let at = from; at < to; at += comment_rows_per_frame) {
      if (at > from) await next_frame();
      const batch = list.current.slice(at, Math.min(at + comment_rows_per_frame, to));
      setRows((had) => [...(had ?? []), ...batch]);
    }
  };

  const add = async (page: CommentPage) => {
    const start = list.current.length;
    list.current.push(...page.comments);
    await reveal(Math.min(list.current.length, start + comment_rows_step));
  };

  const showMore = async () => {
    if (stepping.current) return;
    stepping.current = true;
    try {
      await reveal(Math.min(list.current.length, shown.current + comment_rows_step));
    } finally {
      stepping.current = false;
    }
  };

  return { rows, hasHidden: extent.shown < extent.count, add, showMore };
}
