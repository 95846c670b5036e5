// Short texts for sizes and ages shown in the views.
import { date_locale } from "../i18n/language";

/** Translates a Chinese text with its {name} values; the dictionary's translate_text. */
export type Translate = (text: string, values?: Record<string, string | number>) => string;

const byte_units = ["KB", "MB", "GB", "TB"];

/** A byte count as "0 B", "1.5 KB", "10 KB", … up to TB. */
export function format_bytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < byte_units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const number = value < 10 ? value.toFixed(1) : String(Math.round(value));
  return `${number} ${byte_units[unit]}`;
}

const minute = 60;
const hour = 3600;
const day = 86400;
const month = 30 * day;

/**
 * The age of an RFC 3339 time: "刚刚", minutes, hours or days ago, translated; from 30 days on
 * the date in the UI language. A time in the future reads as "刚刚".
 */
export function relative_time(
  time: string,
  translate: Translate,
  now: number = Date.now(),
): string {
  const then = Date.parse(time);
  if (Number.isNaN(then)) return time;
  const age = (now - then) / 1000;
  if (age < minute) return translate("刚刚");
  if (age < hour) return translate("{n} 分钟前", { n: Math.floor(age / minute) });
  if (age < day) return translate("{n} 小时前", { n: Math.floor(age / hour) });
  if (age < month) return translate("{n} 天前", { n: Math.floor(age / day) });
  return new Date(then).toLocaleDateString(date_locale());
}
