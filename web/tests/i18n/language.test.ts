import { afterEach, describe, expect, it, vi } from "vitest";
import { current_ui_language, date_locale, is_english, set_ui_language } from "../../main/i18n/language";

function web_view_language(tag: string) {
  vi.spyOn(navigator, "language", "get").mockReturnValue(tag);
}

afterEach(() => vi.restoreAllMocks());

describe("set_ui_language", () => {
  const cases: [string, string, "zh" | "en", string][] = [
    ["system", "zh-TW", "zh", "zh-CN"],
    ["system", "ZH-hans-CN", "zh", "zh-CN"],
    ["system", "en-US", "en", "en"],
    ["system", "", "en", "en"],
    ["en", "zh-CN", "en", "en"],
    ["zh-Hans", "en-US", "zh", "zh-CN"],
    ["fr", "en-US", "zh", "zh-CN"],
    ["", "en-US", "zh", "zh-CN"],
  ];

  it.each(cases)("%j with the web view in %j", (setting, tag, language, attribute) => {
    web_view_language(tag);
    set_ui_language(setting);
    expect(current_ui_language()).toBe(language);
    expect(is_english()).toBe(language === "en");
    expect(document.documentElement.lang).toBe(attribute);
  });
});

describe("date_locale", () => {
  // setting, web view → locale of dates
  const cases: [string, string, string][] = [
    ["zh-Hans", "en-US", "zh-CN"],
    ["en", "zh-CN", "en"],
    ["en", "", "en"],
    ["en", "en-GB", "en-GB"],
    ["zh-Hans", "zh-TW", "zh-TW"],
    ["system", "de-DE", "en"],
  ];

  it.each(cases)("%j with the web view in %j writes dates in %j", (setting, tag, locale) => {
    web_view_language(tag);
    set_ui_language(setting);
    expect(date_locale()).toBe(locale);
  });
});

describe("the language at load", () => {
  it("follows the web view's language until the settings arrive", async () => {
    for (const [tag, english] of [
      ["zh-TW", false],
      ["en-US", true],
    ] as const) {
      vi.resetModules();
      web_view_language(tag);
      document.documentElement.lang = "zh-CN";
      const language = await import("../../main/i18n/language");
      expect(language.is_english()).toBe(english);
      expect(document.documentElement.lang).toBe("zh-CN");
    }
  });
});
