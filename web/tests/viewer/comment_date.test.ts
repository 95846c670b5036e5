import { afterEach, expect, it, vi } from "vitest";
import { set_ui_language } from "../../main/i18n/language";
import { comment_date } from "../../main/viewer/comments/comment_parts";

afterEach(() => {
  vi.restoreAllMocks();
  set_ui_language("zh-Hans");
});

it("writes a comment's day in the interface's language, also after the language changes", () => {
  vi.spyOn(navigator, "language", "get").mockReturnValue("en-US");
  const at = Date.UTC(2026, 11, 15, 12) / 1000;
  const day = (locale: string) => new Intl.DateTimeFormat(locale).format(new Date(at * 1000));
  set_ui_language("zh-Hans");
  expect(comment_date(at)).toBe(day("zh-CN"));
  set_ui_language("en");
  expect(comment_date(at)).toBe(day("en-US"));
  set_ui_language("zh-Hans");
  expect(comment_date(at)).toBe(day("zh-CN"));
  expect(day("zh-CN")).not.toBe(day("en-US"));
});
