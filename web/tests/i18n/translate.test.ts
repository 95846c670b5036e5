import { beforeEach, describe, expect, it } from "vitest";
import { set_ui_language } from "../../main/i18n/language";
import {
  error_text,
  fill_template,
  folder_display_name,
  reverse_translate,
  translate_text,
  type TemplateValues,
} from "../../main/i18n/translate";

describe("translate_text in English", () => {
  beforeEach(() => set_ui_language("en"));

  // text, what shows, the values given with it
  const cases: [string, string, TemplateValues?][] = [
    ["收件箱", "Inbox"],
    ["{n} 条", "3 items", { n: 3 }],
    ["找不到这条收藏", "This save no longer exists"],
    ["简体中文", "简体中文"],
    ["翻译成功：", "Translation works: "],
    // a cause the back end appended in Chinese stays Chinese
    ["无法读取文件：没有那个文件或目录", "Couldn't read the file: 没有那个文件或目录"],
    ["WebDAV 同步失败：HTTP 507", "WebDAV sync failed: HTTP 507"],
    // the first placeholder takes as little as it can, the detail keeps its own colons
    ["API 返回 HTTP 401：a：b", "The API returned HTTP 401: a：b"],
    ["TikHub HTTP 500：x：y：z", "TikHub HTTP 500: x：y：z"],
    // the generic "{n} 条" comes first and catches the longer template's text
    ["近 30 天采集失败：3 条", "近 30 天采集失败：3 items"],
    ["近 30 天采集失败：{n} 条", "Failed in the last 30 days: 3", { n: 3 }],
    // values without a key: the Chinese filled, never reverse-matched
    ["共 {n} 条", "共 2 条", { n: 2 }],
    ["一段不在词典里的文字", "一段不在词典里的文字"],
    // exact lookups only: no trimming
    [" 收件箱", " 收件箱"],
    // a key's "+" is literal: it neither repeats the blank nor goes missing
    ["本周 +5", "+5 this week"],
    ["本周 5", "本周 5"],
    ["本周    +5", "本周    +5"],
    // captured text goes in as it is, line breaks and regex metacharacters included
    ["网站返回 403 (.*)+?[a-z]$^\n第二行", "The site returned 403 (.*)+?[a-z]$^\n第二行"],
    ["无法连接 WebDAV：$& $1 \\d {e}", "Couldn't reach WebDAV: $& $1 \\d {e}"],
    // a text that holds a key only as part of it does not match
    ["x 网站返回 403", "x 网站返回 403"],
    ["实况 1 · 视频 2", "Live 1 · Video 2"],
    ["无法保存到系统钥匙串：值太长", "Couldn't save credentials on this device: 值太长"],
    [
      "无法保存到系统钥匙串：钥匙串已锁定，或解锁被取消",
      "Couldn't save credentials on this device: the keyring is locked, or unlocking it was cancelled",
    ],
    [
      "无法读取 items.json，原文件已另存为 items.unreadable-20250101-120000.json",
      "Couldn't read items.json; the original was kept as items.unreadable-20250101-120000.json",
    ],
    [
      "无法读取 settings.json，也无法把它移到一旁：权限不够",
      "Couldn't read settings.json or move it aside: 权限不够",
    ],
    ["无法保存设置：磁盘已满", "Couldn't save settings: 磁盘已满"],
  ];

  it.each(cases)("%j shows %j", (text, shown, values) => {
    expect(translate_text(text, values)).toBe(shown);
  });
});

describe("translate_text in Chinese", () => {
  beforeEach(() => set_ui_language("zh-Hans"));

  it("shows the text as written, filled with its values", () => {
    expect(translate_text("{n} 条", { n: 3 })).toBe("3 条");
    expect(translate_text("API 返回 HTTP 401：a：b")).toBe("API 返回 HTTP 401：a：b");
    expect(translate_text("收件箱")).toBe("收件箱");
  });
});

describe("fill_template", () => {
  it("fills every occurrence, value by value, and leaves unknown placeholders", () => {
    expect(fill_template("{a}-{a}-{b}-{c}", { a: 1, b: null })).toBe("1-1-null-{c}");
    expect(fill_template("{a} {b}", { a: "{b}", b: "x" })).toBe("x x");
    expect(fill_template("{b} {a}", { b: "{a}", a: "x" })).toBe("x x");
    expect(fill_template("{n}", { n: "$& $$ $1" })).toBe("$& $$ $1");
  });
});

describe("reverse_translate", () => {
  it("gives nothing for a text no template matches", () => {
    expect(reverse_translate("收件箱")).toBeNull();
    expect(reverse_translate("")).toBeNull();
  });

  it("needs at least one character for each placeholder", () => {
    expect(reverse_translate(" 条")).toBeNull();
    expect(reverse_translate("无法读取文件：")).toBeNull();
  });
});

describe("error_text and folder_display_name", () => {
  beforeEach(() => set_ui_language("en"));

  it("shows a failure through the dictionary, whatever its form", () => {
    expect(error_text("没有找到链接")).toBe("No link found");
    expect(error_text(new Error("没有找到链接"))).toBe("No link found");
    expect(error_text("Command nope not found")).toBe("Command nope not found");
    expect(error_text({ code: 1 })).toBe('{"code":1}');
  });

  it("translates only the default folder", () => {
    expect(folder_display_name("收件箱")).toBe("Inbox");
    expect(folder_display_name("设置")).toBe("设置");
    set_ui_language("zh-Hans");
    expect(folder_display_name("收件箱")).toBe("收件箱");
  });
});
