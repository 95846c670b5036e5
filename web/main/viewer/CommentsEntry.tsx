// The button that opens the note's comments, and the comments below it while open.
import { useState } from "react";
import type { Item } from "../api/library_types";
import { translate_text } from "../i18n/translate";
import { Icon } from "../icons";
import { CommentsPanel } from "./comments/CommentsPanel";

export interface CommentsEntryProps {
  item: Pick<Item, "url" | "commentCount">;
  onToast(text: string): void;
}

export function CommentsEntry({ item, onToast }: CommentsEntryProps) {
  const [open, setOpen] = useState(false);
  const count = item.commentCount ?? "";
  return (
    <>
      <button type="button" className="comments-toggle" onClick={() => setOpen(!open)}>
        <Icon name="comment" size={15} />
        {translate_text("评论")}
        {count !== "" && ` ${count}`}
        <Icon name={open ? "chevronDown" : "chevron"} size={14} />
      </button>
      {/* Closing drops the panel, so opening again loads the first page anew. */}
      {open && <CommentsPanel url={item.url} onToast={onToast} />}
    </>
  );
}
