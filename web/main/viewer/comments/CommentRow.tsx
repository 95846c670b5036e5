// One comment with its avatar, author, text and meta line, and the first page of its replies on
// request.
import { useRef, useState } from "react";
import { command_api } from "../../api/command_api";
import type { Comment } from "../../api/service_types";
import { error_text, translate_text } from "../../i18n/translate";
import { Icon } from "../../icons";
import {
  comment_avatar_src,
  comment_date,
  comment_rows_step,
  offers_replies,
} from "./comment_parts";

export interface CommentRowProps {
  comment: Comment;
  url: string;
  onToast(text: string): void;
  /** A reply inside a comment, which never offers replies of its own. */
  reply?: boolean;
}

export function CommentRow({ comment, url, onToast, reply = false }: CommentRowProps) {
  const [replies, setReplies] = useState<Comment[] | null>(null);
  const [loading, setLoading] = useState(false);
  // How many of the replies are rendered; the rest wait for "显示更多回复".
  const [shown, setShown] = useState(comment_rows_step);
  const running = useRef(false);

  const load_replies = async () => {
    if (running.current) return;
    running.current = true;
    setLoading(true);
    try {
      const page = await command_api.replies(url, comment.id, "", 0);
      setReplies(page.comments);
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
        {offers_replies(comment, reply) && replies === null && (
          <button className="comments-more" disabled={loading} onClick={load_replies}>
            {loading
              ? translate_text("正在加载…")
              : translate_text("展开 {n} 条回复", { n: comment.replyCount })}
          </button>
        )}
        {replies?.slice(0, shown).map((item, i) => (
          <CommentRow key={`${item.id}-${i}`} comment={item} url={url} onToast={onToast} reply />
        ))}
        {replies && shown < replies.length && (
          <button
            className="comments-more"
            onClick={() => setShown((rows) => rows + comment_rows_step)}
          >
            {translate_text("显示更多回复")}
          </button>
        )}
      </div>
    </div>
  );
}
