// What a comment row shows of a comment's optional fields.
import type { Comment } from "../../api/service_types";
import { date_locale } from "../../i18n/language";

/** The avatar address when the pages may load it (https only), else null for the placeholder. */
export function comment_avatar_src(avatar: string | null): string | null {
  if (!avatar) return null;
  try {
    return new URL(avatar).protocol === "https:" ? avatar : null;
  } catch {
    return null;
  }
}

// One formatter for every row while the language stays: `toLocaleDateString` makes one per call,
// about half a millisecond each in the web view.
let day_format: { locale: string; format: Intl.DateTimeFormat } | null = null;

/** The comment's day in the interface's language, or null without a time. */
export function comment_date(createdAt: number | null): string | null {
  if (!createdAt) return null;
  const date = new Date(createdAt * 1000);
  if (Number.isNaN(date.getTime())) return null;
  const locale = date_locale();
  if (day_format?.locale !== locale) day_format = { locale, format: new Intl.DateTimeFormat(locale) };
  return day_format.format.format(date);
}

/** Whether a top-level comment offers its replies. */
export function offers_replies(comment: Comment, reply: boolean): boolean {
  return !reply && (comment.replyCount ?? 0) > 0;
}

/** Rows of a list of comments or replies rendered at first and added by each "more" step, so that a
 * page of any length renders in bounded time. */
export const comment_rows_step = 50;
