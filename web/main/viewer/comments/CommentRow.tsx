// One comment with its avatar, author, text and meta line, and the first page of its replies on
// request.
import { memo, useRef, useState } from "react";
import { command_api } from "../../api/command_api";
import type { Comment } from "../../api/service_types";
import { error_text, translate_text } from "../../i18n/translate";
import { Icon } from "../../icons";
import { comment_avatar_src, comment_date, offers_replies } from "./comment_parts";
import { useCommentRows } from "./use_comment_rows";

export interface CommentRowProps {
  comment: Comment;
  url: string;
  onToast(text: string): void;
  /** A reply inside a comment, which never offers replies of its own. */
  reply?: boolean;
}

// Memoised: each "more" step adds rows to the list, and the rows already shown stay as they are.
export const CommentRow = memo(function CommentRow({
  comment,
  url,
  onToast,
  reply = false,
}: CommentRowProps) {
  // The replies' rows rendered; the rest wait for "显示更多回复".
  const replies = useCommentRows();
  const [loading, setLoading] = useState(false);
  const running = useRef(false);

  const load_replies = async () => {
    if (running.current) return;
    running.current = true;
    setLoading(true);
    try {
      await replies.add(await command_api.replies(url, comment.id, "", 0));
    } catch (error) {
      onToast(error_text(error));
    } finally {
      running.current = false;
      setLoading(false);
    }
  };

  const avatar = comment_avatar_src(comment.avatar);
  const date = comment_date(comment.createdAt);
  return (
    <div className={reply ? "comment reply" : "comment"}>
      {avatar ? (
        <img className="comment-avatar" src={avatar} alt="" />
      ) : (
        <span className="comment-avatar" />
      )}
      <div className="comment-body">
        <div className="comment-author">{comment.author}</div>
        <div className="comment-text">{comment.text}</div>
        <div className="comment-meta">
          {date && <span>{date}</span>}
          {comment.location && <span>{comment.location}</span>}
          {comment.likes && (
            <span>
              <Icon name="heart" size={11} />
              {comment.likes}
            </span>
          )}
        </div>
        {offers_replies(comment, reply) && replies.rows === null && (
          <button className="comments-more" disabled={loading} onClick={load_replies}>
            {loading
              ? translate_text("正在加载…")
              : translate_text("展开 {n} 条回复", { n: comment.replyCount })}
          </button>
        )}
        {replies.rows?.map((item, i) => (
          <CommentRow
            key={`${item.id}-${i}`}
            comment={item}
            url={url}
            onToast={onToast}
            reply
          />
        ))}
        {replies.hasHidden && (
          <button className="comments-more" onClick={() => void replies.showMore()}>
            {translate_text("显示更多回复")}
          </button>
        )}
      </div>
    </div>
  );
});
