// Comments and pages of comments for the comments panel's tests, and its "more" buttons.
import { act } from "react";
import type { Comment, CommentPage } from "../../main/api/service_types";
import { settle } from "../foundations/render_hook";

export const note = "https://www.xiaohongshu.com/explore/abc";

export function comment(id: string, fields: Partial<Comment> = {}): Comment {
  return {
    id,
    author: `作者${id}`,
    text: `评论${id}`,
    likes: null,
    avatar: null,
    createdAt: null,
    location: null,
    replyCount: null,
    ...fields,
  };
}

export function page(comments: Comment[], fields: Partial<CommentPage> = {}): CommentPage {
  return {
    comments,
    nextCursor: "",
    nextIndex: 0,
    pageArea: "UNFOLDED",
    hasMore: false,
    ...fields,
  };
}

/** The panel's "more" button of the label. */
export const button = (container: ParentNode, label: string) =>
  [...container.querySelectorAll<HTMLButtonElement>("button.comments-more")].find(
    (node) => node.textContent === label,
  );

/** Clicks the "more" button of the label and lets what it asked for come. */
export async function click_more(container: ParentNode, label: string): Promise<void> {
  act(() => button(container, label)!.click());
  await settle();
}
