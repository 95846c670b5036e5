// The rows of one list of comments that the panel (or one comment, for its replies) shows: the
// list itself stays in the panel's comment store, and each step asks it for the next rows only.
import { useRef, useState } from "react";
import type { CommandReply } from "../../../shared/command_reply";
import type { Comment } from "../../api/service_types";
import { comment_rows_step } from "./comment_parts";
import type { PageAdded } from "./comment_lists";
import type { CommentStore } from "./comment_store";

export interface CommentRows {
  /** The rows shown; null before the first page. */
  rows: Comment[] | null;
  /** Whether the list holds rows beyond those shown. */
  hasHidden: boolean;
  /** Appends a page's reply to the list and shows the page's first rows; resolves with what the
   * page added. Every row loaded before is shown by then: "more" pages are offered only then. */
  add(reply: CommandReply): Promise<PageAdded>;
  /** Shows the next rows; a second call while one runs does nothing. */
  showMore(): Promise<void>;
}

export function useCommentRows(store: CommentStore): CommentRows {
  const [rows, setRows] = useState<Comment[] | null>(null);
  const [count, setCount] = useState(0);
  const list = useRef(0);
  const stepping = useRef(false);

  const add = async (reply: CommandReply) => {
    if (!list.current) list.current = store.newList();
    const added = await store.add(list.current, reply);
    const first = await store.rows(list.current, added.start, added.start + comment_rows_step);
    setRows((shown) => [...(shown ?? []), ...first]);
    setCount(added.count);
    return added;
  };

  const shownCount = rows?.length ?? 0;
  const showMore = async () => {
    if (stepping.current) return;
    stepping.current = true;
    try {
      const next = await store.rows(list.current, shownCount, shownCount + comment_rows_step);
      setRows((shown) => [...(shown ?? []), ...next]);
    } finally {
      stepping.current = false;
    }
  };

  return { rows, hasHidden: shownCount < count, add, showMore };
}
