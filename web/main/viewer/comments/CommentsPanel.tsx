// The comments of one Xiaohongshu note, page by page. Every request may be billed by the outside
// service, so a page is asked for only on opening and when the user asks for more, never retried.
// The panel renders a few rows at a time, whatever the page's length.
import { useEffect, useRef, useState } from "react";
import { command_api } from "../../api/command_api";
import { error_text, translate_text } from "../../i18n/translate";
import { Icon } from "../../icons";
import { CommentRow } from "./CommentRow";
import "./comments.css";
import { useCommentRows } from "./use_comment_rows";

export interface CommentsPanelProps {
  /** The note's link. */
  url: string;
  onToast(text: string): void;
}

interface Paging {
  cursor: string;
  index: number;
  area: string;
  more: boolean;
}

const first_page: Paging = { cursor: "", index: 0, area: "UNFOLDED", more: true };

export function CommentsPanel({ url, onToast }: CommentsPanelProps) {
  const comments = useCommentRows();
  const [paging, setPaging] = useState<Paging>(first_page);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Guards against a second request before the button is replaced, and drops replies that
  // arrive after the panel closed.
  const running = useRef(false);
  const started = useRef(false);
  const alive = useRef(true);

  const load_page = async (from: Paging) => {
    if (running.current) return;
    running.current = true;
    setLoading(true);
    setError(null);
    try {
      const page = await command_api.comments(url, from.cursor, from.index, from.area);
      if (!alive.current) return;
      await comments.add(page);
      setPaging({
        cursor: page.nextCursor,
        index: page.nextIndex,
        area: page.pageArea,
        more: page.hasMore,
      });
    } catch (failure) {
      if (alive.current) setError(error_text(failure));
    } finally {
      running.current = false;
      if (alive.current) setLoading(false);
    }
  };

  useEffect(() => {
    alive.current = true;
    if (!started.current) {
      started.current = true;
      void load_page(first_page);
    }
    return () => {
      alive.current = false;
    };
    // The first page is asked for once per mount; the viewer mounts the panel per opening.
  }, []);

  const rows = comments.rows ?? [];
  return (
    <div className="comments">
      {rows.map((comment, i) => (
        <CommentRow
          key={`${comment.id}-${i}`}
          comment={comment}
          url={url}
          onToast={onToast}
        />
      ))}
      {error && <div className="notice danger">{error}</div>}
      {comments.hasHidden ? (
        <button className="comments-more" onClick={() => void comments.showMore()}>
          {translate_text("显示更多评论")}
        </button>
      ) : loading ? (
        <div className="comments-more">
          <Icon name="spinner" size={13} className="spin" /> {translate_text("正在加载…")}
        </div>
      ) : (
        paging.more &&
        !error && (
          <button className="comments-more" onClick={() => void load_page(paging)}>
            {translate_text("加载更多评论")}
          </button>
        )
      )}
      {!loading && rows.length === 0 && !error && (
        <div className="comments-more">{translate_text("暂无评论")}</div>
      )}
    </div>
  );
}
