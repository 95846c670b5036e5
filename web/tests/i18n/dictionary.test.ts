/// <reference types="node" />
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";
import { DICTIONARY } from "../../main/i18n/dictionary";
import { fill_template, reverse_translate } from "../../main/i18n/translate";

const MAIN = join(import.meta.dirname, "../../main");

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((match) => match[1]).sort();
}

const english_by_key = new Map(DICTIONARY);

interface Literal {
  where: string;
  text: string;
}

/** A string literal's text, its escapes resolved. */
function unescape_literal(raw: string): string {
  const simple: Record<string, string> = { n: "\n", r: "\r", t: "\t", b: "\b", f: "\f", v: "\v" };
  const escape = /\\(u\{[0-9a-fA-F]+\}|u[0-9a-fA-F]{4}|x[0-9a-fA-F]{2}|\n|.)/g;
  return raw.replace(escape, (_, code: string) => {
    if (code.length > 1) return String.fromCodePoint(parseInt(code.replace(/[ux{}]/g, ""), 16));
    if (code === "\n") return "";
    return code === "0" ? "\0" : (simple[code] ?? code);
  });
}

/** The Chinese string literals handed straight to translate_text in a source text. */
function translated_literals(source: string, file: string): Literal[] {
  const double = String.raw`"((?:[^"\\\n]|\\[^])*)"`;
  const single = String.raw`'((?:[^'\\\n]|\\[^])*)'`;
  const template = String.raw`\`((?:[^\`\\$]|\\[^]|\$(?!\{))*)\``;
  const literal = `(?:${double}|${single}|${template})`;
  const call = new RegExp(String.raw`\btranslate_text\(\s*` + literal, "g");
  const found: Literal[] = [];
  for (const match of source.matchAll(call)) {
    const text = unescape_literal(match[1] ?? match[2] ?? match[3]);
    if (!/\p{Script=Han}/u.test(text)) continue;
    const line = source.slice(0, match.index).split("\n").length;
    found.push({ where: `${file}:${line}`, text });
  }
  return found;
}

/** What is wrong with each literal: not a key, or an English text with other placeholders. */
function faults(literals: Literal[], dictionary: ReadonlyMap<string, string>): string[] {
  const found: string[] = [];
  for (const { where, text } of literals) {
    const english = dictionary.get(text);
    if (english === undefined) found.push(`${where}: ${text} is not in the dictionary`);
    else if (placeholders(english).join() !== placeholders(text).join())
      found.push(`${where}: ${text} and ${english} differ in placeholders`);
  }
  return found;
}

function source_files(folder: string): string[] {
  return readdirSync(folder, { recursive: true, encoding: "utf8" })
    .filter((name) => /\.(ts|tsx)$/.test(name))
    .map((name) => join(folder, name));
}

describe("the dictionary", () => {
  it("has unique keys whose English keeps their placeholders, each once", () => {
    expect(english_by_key.size).toBe(DICTIONARY.length);
    for (const [key, english] of DICTIONARY) {
      expect(placeholders(english), key).toEqual(placeholders(key));
      expect(new Set(placeholders(key)).size, key).toBe(placeholders(key).length);
      expect(english.trim(), key).not.toBe("");
    }
  });
});

describe("reverse matching", () => {
  it("brings each template's text back to its own English, but for two of the views'", () => {
    const shadowed: string[] = [];
    for (const [key, english] of DICTIONARY) {
      if (!key.includes("{")) continue;
      const values = Object.fromEntries(placeholders(key).map((name) => [name, `<${name} 7>`]));
      const back = reverse_translate(fill_template(key, values));
      if (back !== fill_template(english, values)) shadowed.push(key);
    }
    // Drawn only with their values, so the earlier "{n} 张图片" and "{n} 条" never catch them.
    expect(shadowed).toEqual(["已导出 {n} 条收藏、{m} 张图片", "近 30 天采集失败：{n} 条"]);
  });
});

describe("the pages' texts", () => {
  it("finds the literals of every quoting and reports the faults", () => {
    const source = [
      'translate_text("收件箱");',
      "translate_text('{n} 条', { n: 1 });",
      "translate_text(\n  `没有找到链接`,\n);",
      'translate_text("不存在的文字");',
      'translate_text("共 {n} 项", { n: 2 });',
      'translate_text("Tessary");',
      "translate_text(`${name} 已删除`);",
      "translate_text(label);",
      'other_text("不存在的文字");',
      'translate_text("带 \\"引号\\" 的\\u6587字");',
      'translate_text("已导入 {n} 条", { n: 1 });',
    ].join("\n");
    const literals = translated_literals(source, "sample.tsx");
    expect(literals.map((literal) => literal.text)).toEqual([
      "收件箱",
      "{n} 条",
      "没有找到链接",
      "不存在的文字",
      "共 {n} 项",
      '带 "引号" 的文字',
      "已导入 {n} 条",
    ]);
    const dictionary = new Map([
      ["收件箱", "Inbox"],
      ["{n} 条", "{n} items"],
      ["没有找到链接", "No link found"],
      ["已导入 {n} 条", "Imported {m}"],
    ]);
    expect(faults(literals, dictionary)).toEqual([
      "sample.tsx:6: 不存在的文字 is not in the dictionary",
      "sample.tsx:7: 共 {n} 项 is not in the dictionary",
      'sample.tsx:12: 带 "引号" 的文字 is not in the dictionary',
      "sample.tsx:13: 已导入 {n} 条 and Imported {m} differ in placeholders",
    ]);
  });

  it("hand translate_text only Chinese literals the dictionary holds", () => {
    const literals = source_files(MAIN).flatMap((file) =>
      translated_literals(readFileSync(file, "utf8"), relative(MAIN, file)),
    );
    expect(literals.length).toBeGreaterThan(0);
    expect(faults(literals, english_by_key)).toEqual([]);
  });
});
