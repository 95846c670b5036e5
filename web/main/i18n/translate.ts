// Turns the Chinese texts of the views and the back end into the text to show in the UI language.
import { DICTIONARY } from "./dictionary";
import { is_english } from "./language";

/** Named values for the {name} placeholders of a text. */
export type TemplateValues = Readonly<Record<string, unknown>>;

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

const english_by_key = new Map<string, string>(DICTIONARY);

interface ReverseTemplate {
  pattern: RegExp;
  names: string[];
  english: string;
}

let reverse_templates: ReverseTemplate[] | undefined;

function escape_literal(text: string): string {
  return text.replace(/[\\^$.*+?()[\]{}|/]/g, "\\$&");
}

function compile(key: string, english: string): ReverseTemplate {
  const names: string[] = [];
  let source = "";
  let from = 0;
  for (const match of key.matchAll(PLACEHOLDER)) {
    source += escape_literal(key.slice(from, match.index)) + "([\\s\\S]+?)";
    names.push(match[1]);
    from = match.index + match[0].length;
  }
  source += escape_literal(key.slice(from));
  return { pattern: new RegExp(`^${source}$`, "u"), names, english };
}

function templates(): ReverseTemplate[] {
  reverse_templates ??= DICTIONARY.filter(([key]) => key.includes("{")).map(([key, english]) =>
    compile(key, english),
  );
  return reverse_templates;
}

/**
 * Replaces every "{name}" with its value as text, value by value in the order given, so a value
 * holding a later placeholder is filled too. Placeholders without a value stay.
 */
export function fill_template(text: string, values: TemplateValues): string {
  let filled = text;
  for (const [name, value] of Object.entries(values)) {
    if (value === undefined) continue;
    filled = filled.split(`{${name}}`).join(String(value));
  }
  return filled;
}

/** The English of the first template whose key matches the whole text, filled with what matched. */
export function reverse_translate(text: string): string | null {
  for (const { pattern, names, english } of templates()) {
    const match = pattern.exec(text);
    if (!match) continue;
    const values: Record<string, string> = {};
    names.forEach((name, i) => (values[name] = match[i + 1]));
    return fill_template(english, values);
  }
  return null;
}

/**
 * The text to show: in English the dictionary's text (a back-end message built from a template is
 * recognised by its shape), in Chinese the text itself; filled with the values when given.
 */
export function translate_text(text: string, values?: TemplateValues): string {
  if (is_english()) {
    const english = english_by_key.get(text);
    if (english !== undefined) return values ? fill_template(english, values) : english;
    if (!values) return reverse_translate(text) ?? text;
  }
  return values ? fill_template(text, values) : text;
}

function failure_as_text(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

/** How a failed command is shown. */
export function error_text(error: unknown): string {
  return translate_text(failure_as_text(error));
}

/** Only the default folder's name is translated; folders the user made keep their names. */
export function folder_display_name(name: string): string {
  return name === "收件箱" ? translate_text("收件箱") : name;
}
