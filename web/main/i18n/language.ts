// The page's UI language: Chinese or English, one value for the whole page.

export type UiLanguage = "zh" | "en";

/** The web view's (the system's) language tag, "" when it has none. */
function web_view_tag(): string {
  return typeof navigator === "undefined" ? "" : (navigator.language ?? "");
}

/** The web view's (the system's) language: Chinese when it begins with "zh", else English. */
function system_language(): UiLanguage {
  return web_view_tag().toLowerCase().startsWith("zh") ? "zh" : "en";
}

let ui_language: UiLanguage = system_language();

/**
 * Follows the language setting: "system" takes the web view's language, "en" English, any other
 * value (the Chinese choice is "zh-Hans") Chinese. Also sets the document's lang attribute.
 */
export function set_ui_language(setting: string): void {
  ui_language = setting === "system" ? system_language() : setting === "en" ? "en" : "zh";
  document.documentElement.lang = ui_language === "zh" ? "zh-CN" : "en";
}

export function current_ui_language(): UiLanguage {
  return ui_language;
}

export function is_english(): boolean {
  return ui_language === "en";
}

/**
 * The locale dates are written in: the web view's own when it is of the UI language (so its
 * regional order stays), else the UI language's.
 */
export function date_locale(): string {
  const tag = web_view_tag();
  if (tag.toLowerCase().split("-")[0] === ui_language) return tag;
  return ui_language === "zh" ? "zh-CN" : "en";
}
