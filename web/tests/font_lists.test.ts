import { afterEach, expect, it } from "vitest";
import { installedFontList, trimFontLists } from "../shared/font_lists";

const installed = new Set(["dejavusans", "notosanscjksc", "segoeui"]);

it.each([
  // The design's body list on a machine without any of its named families.
  [
    '-apple-system, BlinkMacSystemFont, "PingFang SC", "Microsoft YaHei UI", sans-serif',
    "sans-serif",
  ],
  // An installed family stays, matched without regard to case, quotes or blanks.
  ['-apple-system, "Segoe UI", sans-serif', '"Segoe UI", sans-serif'],
  ["-apple-system, segoe ui, sans-serif", "segoe ui, sans-serif"],
  ["'SEGOE  UI', monospace", "'SEGOE  UI', monospace"],
  ['"SegoeUI",serif', '"SegoeUI",serif'],
  // The ui-* names are families here, looked up like any other.
  ['ui-monospace, "SF Mono", Menlo, Consolas, monospace', "monospace"],
  // Generic families stay wherever they stand.
  ["Menlo, system-ui, cursive, Consolas, fantasy", "system-ui, cursive, fantasy"],
  ["Menlo, EMOJI, Serif", "EMOJI, Serif"],
  // Quoted names may hold commas and escaped quotes.
  ['"Odd, \\"Name\\"", "Noto Sans CJK SC", sans-serif', '"Noto Sans CJK SC", sans-serif'],
  // A list that would keep nothing, or keeps everything, is left as written.
  ['"PingFang SC", Menlo', '"PingFang SC", Menlo'],
  ["DejaVu Sans,  sans-serif", "DejaVu Sans,  sans-serif"],
  ["", ""],
])("%j keeps %j", (list, expected) => {
  expect(installedFontList(list, installed)).toBe(expected);
});

afterEach(() => {
  document.documentElement.removeAttribute("style");
  document.head.replaceChildren();
});

function defineLists(): void {
  const style = document.createElement("style");
  style.textContent = `:root {
    --font-body: -apple-system, "Segoe UI", "PingFang SC", sans-serif;
    --font-mono: ui-monospace, Menlo, monospace;
  }`;
  document.head.append(style);
}

it("sets the trimmed lists on the root element", () => {
  defineLists();
  trimFontLists(["--font-body", "--font-mono", "--font-absent"], ["Segoe UI", "DejaVu Sans"]);
  const root = document.documentElement.style;
  expect(root.getPropertyValue("--font-body")).toBe('"Segoe UI", sans-serif');
  expect(root.getPropertyValue("--font-mono")).toBe("monospace");
  expect(root.getPropertyValue("--font-absent")).toBe("");
});

it("leaves the lists alone without the shell's families", () => {
  defineLists();
  trimFontLists(["--font-body", "--font-mono"]);
  trimFontLists(["--font-body"], []);
  expect(document.documentElement.getAttribute("style")).toBeNull();
});
