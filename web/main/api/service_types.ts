// Replies of the outside-service, export, sync and rule commands.

/** One comment or reply of a note. */
export interface Comment {
  id: string;
  author: string;
  text: string;
  likes: string | null;
  avatar: string | null;
  /** Unix time in seconds. */
  createdAt: number | null;
  location: string | null;
  replyCount: number | null;
}

/** One page of comments or replies, with what asks for the next page. */
export interface CommentPage {
  comments: Comment[];
  nextCursor: string;
  nextIndex: number;
  pageArea: string;
  hasMore: boolean;
}

/** One site rule in force. */
export interface RuleInfo {
  id: string;
  name: string;
  version: number;
  imported: boolean;
  hosts: string[];
}

export interface ExportSummary {
  itemCount: number;
  imageCount: number;
  skippedAssetCount: number;
  /** Saves of the chosen kind left out because they are not archived yet (pending or failed). */
  leftOutCount: number;
}

export interface ImportSummary {
  imported: number;
  skippedDuplicates: number;
  images: number;
}

export interface SyncStatus {
  running: boolean;
  /** RFC 3339 end time of the last successful pass. */
  lastSuccess: string | null;
  error: string | null;
}

export type SecretName =
  | "ai-key"
  | "tikhub-key"
  | "webdav-password"
  | "x-cookies"
  | "instagram-cookies"
  | "xiaohongshu-cookies";

/** Whether each named secret is stored. */
export type SecretStatus = Record<SecretName, boolean>;

export type CookieSite = "x" | "instagram" | "xiaohongshu";

/** The language a translation goes to. */
export type TranslateTarget = "en" | "zh";
