import { describe, expect, it, vi } from "vitest";
import { set_ui_language } from "../../main/i18n/language";
import { format_bytes, relative_time, type Translate } from "../../main/lib/format";

describe("format_bytes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1280, "1.3 KB"],
    [1536, "1.5 KB"],
    [10188, "9.9 KB"],
    [10189, "10.0 KB"],
    [10240, "10 KB"],
    [10752, "11 KB"],
    [1048575, "1024 KB"],
    [1048576, "1.0 MB"],
    [5 * 1024 ** 3, "5.0 GB"],
    [1024 ** 4, "1.0 TB"],
    [1024 ** 5, "1024 TB"],
  ])("%d bytes → %s", (bytes, text) => {
    expect(format_bytes(bytes)).toBe(text);
  });
});

function fill(text: string, values?: Record<string, string | number>): string {
  let filled = text;
  for (const [name, value] of Object.entries(values ?? {}))
    filled = filled.replaceAll(`{${name}}`, String(value));
  return filled;
}

const english: Record<string, string> = {
  刚刚: "Just now",
  "{n} 分钟前": "{n} min ago",
  "{n} 小时前": "{n} h ago",
  "{n} 天前": "{n} d ago",
};
const translate_en: Translate = (text, values) => fill(english[text] ?? text, values);
const translate_zh: Translate = (text, values) => fill(text, values);

const now = Date.parse("2026-03-01T12:00:00Z");
const ago = (seconds: number) => new Date(now - seconds * 1000).toISOString();

describe("relative_time", () => {
  it.each([
    [59.9, "Just now", "刚刚"],
    [60, "1 min ago", "1 分钟前"],
    [3599, "59 min ago", "59 分钟前"],
    [3600, "1 h ago", "1 小时前"],
    [86399, "23 h ago", "23 小时前"],
    [86400, "1 d ago", "1 天前"],
    [2591999, "29 d ago", "29 天前"],
    [-5, "Just now", "刚刚"],
  ])("an age of %d s reads %s / %s", (seconds, en, zh) => {
    expect(relative_time(ago(seconds), translate_en, now)).toBe(en);
    expect(relative_time(ago(seconds), translate_zh, now)).toBe(zh);
  });

  it.each([
    ["zh-Hans", translate_zh, "2026/1/30"],
    ["en", translate_en, "1/30/2026"],
  ])("gives the date from 30 days on, under %s in the UI language", (language, translate, date) => {
    vi.spyOn(navigator, "language", "get").mockReturnValue("en-US");
    set_ui_language(language);
    try {
      expect(relative_time(ago(2592000), translate, now)).toBe(date);
    } finally {
      set_ui_language("zh-Hans");
      vi.restoreAllMocks();
    }
  });

  it("reads a time with a zone offset as the same instant", () => {
    expect(relative_time("2026-03-01T19:30:00+08:00", translate_en, now)).toBe("30 min ago");
  });
});
