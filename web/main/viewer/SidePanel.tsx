// The right part of the viewer: who saved it from where, the title, text and translation, the
// counts, folder and tags, the comments and the details; the action row sits below it.
import { useLayoutEffect, useRef, type ReactNode } from "react";
import type { Item } from "../api/library_types";
import { translate_text } from "../i18n/translate";
import { Icon } from "../icons";
import { open_link } from "../shell/dialogs";
import { Avatar } from "../views/Avatar";
import { CommentsEntry } from "./CommentsEntry";
import { DetailsList } from "./DetailsList";
import { Organize } from "./Organize";
import type { ToastAction } from "./toast_action";

export interface SidePanelProps {
  item: Item;
  folders: readonly string[];
  translation: string | null;
  commentsShown: boolean;
  run: ToastAction;
  onToast(text: string): void;
  /** The action row. */
  children: ReactNode;
}

export function SidePanel(props: SidePanelProps) {
  const { item, folders, translation, commentsShown, run, onToast, children } = props;
  const body = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (body.current) body.current.scrollTop = 0;
  }, []);
  const source = translate_text(item.sourceName);
  const likes = item.likeCount ?? "";
  const comments = item.commentCount ?? "";

  return (
    <div className="viewer-side">
      <header>
        <Avatar item={item} size={36} />
        <div className="grow">
          <div className="who">{item.author ?? source}</div>
          <div className="sub">{source}</div>
        </div>
        {item.url !== "" && (
          <button
            type="button"
            className="btn primary small"
            onClick={() => void open_link(item.url).catch(() => undefined)}
          >
            {translate_text("打开原文")}
          </button>
        )}
      </header>
      <div className="viewer-body" ref={body}>
        <h2 className="selectable">{item.title}</h2>
        {item.status === "failed" && (
          <div className="notice danger">{translate_text(item.error ?? "采集失败")}</div>
        )}
        {item.text !== "" && <p className="selectable">{item.text}</p>}
        {translation !== null && (
          <div className="translation selectable">
            <div className="translation-label">
              <Icon name="translate" size={14} />
              {translate_text("译文")}
            </div>
            {translation}
          </div>
        )}
        {(likes !== "" || comments !== "") && (
          <div className="stats-row">
            {likes !== "" && (
              <span>
                <Icon name="heart" size={14} />
                {likes}
              </span>
            )}
            {comments !== "" && (
              <span>
                <Icon name="comment" size={14} />
                {comments}
              </span>
            )}
          </div>
        )}
        <Organize item={item} folders={folders} run={run} />
        {commentsShown && <CommentsEntry item={item} onToast={onToast} />}
        <DetailsList item={item} />
      </div>
      {children}
    </div>
  );
}
