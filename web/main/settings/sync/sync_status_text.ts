// The line that tells the state of WebDAV sync.
import type { SyncStatus } from "../../api/service_types";
import { date_locale } from "../../i18n/language";
import { error_text, translate_text } from "../../i18n/translate";

/** An RFC 3339 time as a local date and time in the UI language. */
function local_date_time(time: string): string {
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? time : date.toLocaleString(date_locale());
}

/**
 * The status line, by precedence: the last pass's error, "正在同步…" while a pass runs, the time of
 * the last success, else "尚未同步" (also before the first status arrives).
 */
export function sync_status_text(status: SyncStatus | null): string {
  if (status?.error) return error_text(status.error);
  if (status?.running) return translate_text("正在同步…");
  if (status?.lastSuccess) {
    return `${translate_text("上次同步")} ${local_date_time(status.lastSuccess)}`;
  }
  return translate_text("尚未同步");
}
