// One page's reply kept as its JSON text (UTF-8 bytes) with the place of each comment in it, so that
// a list holds about the reply's size whatever its length, and a comment is parsed only when its
// row is asked for.
import type { Comment, CommentPage } from "../../api/service_types";

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const COLON = 0x3a;
const OPEN_OBJECT = 0x7b;
const CLOSE_OBJECT = 0x7d;
const OPEN_ARRAY = 0x5b;
const CLOSE_ARRAY = 0x5d;

const decoder = new TextDecoder();

const is_space = (c: number) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;

function skip_space(text: Uint8Array, at: number): number {
  while (at < text.length && is_space(text[at])) at++;
  return at;
}

// One past the closing quote of the string whose opening quote is at `at`.
function string_end(text: Uint8Array, at: number): number {
  for (;;) {
    at = text.indexOf(QUOTE, at + 1);
    if (at < 0) return text.length;
    let backslashes = 0;
    while (text[at - 1 - backslashes] === BACKSLASH) backslashes++;
    if (backslashes % 2 === 0) return at + 1;
  }
}

// One past the last byte of the value that starts at `at`.
function value_end(text: Uint8Array, at: number): number {
  const first = text[at];
  if (first === QUOTE) return string_end(text, at);
  if (first !== OPEN_OBJECT && first !== OPEN_ARRAY) {
    while (at < text.length) {
      const c = text[at];
      if (is_space(c) || c === COMMA || c === CLOSE_ARRAY || c === CLOSE_OBJECT) break;
      at++;
    }
    return at;
  }
  let depth = 0;
  for (; at < text.length; at++) {
    const c = text[at];
    if (c === QUOTE) {
      at = string_end(text, at) - 1;
    } else if (c === OPEN_OBJECT || c === OPEN_ARRAY) {
      depth++;
    } else if ((c === CLOSE_OBJECT || c === CLOSE_ARRAY) && --depth === 0) {
      return at + 1;
    }
  }
  return text.length;
}

type Paging = Omit<CommentPage, "comments">;

export class CommentPageText {
  private constructor(
    private readonly text: Uint8Array,
    private readonly starts: Uint32Array,
    private readonly ends: Uint32Array,
    readonly paging: Partial<Paging>,
  ) {}

  /** The page of a reply's text; fails as `JSON.parse` does on text that is no page. */
  static read(text: Uint8Array): CommentPageText {
    const starts: number[] = [];
    const ends: number[] = [];
    // The span of the (last) "comments" array of the page object.
    let list: [number, number] | null = null;
    let at = skip_space(text, 0);
    if (text[at] === OPEN_OBJECT) {
      at = skip_space(text, at + 1);
      while (at < text.length && text[at] === QUOTE) {
        const name_end = string_end(text, at);
        const name: unknown = JSON.parse(decoder.decode(text.subarray(at, name_end)));
        at = skip_space(text, name_end);
        if (text[at] !== COLON) break;
        at = skip_space(text, at + 1);
        const end = value_end(text, at);
        if (name === "comments" && text[at] === OPEN_ARRAY) {
          list = [at, end];
          starts.length = 0;
          ends.length = 0;
          let element = skip_space(text, at + 1);
          while (element < end - 1) {
            const element_end = value_end(text, element);
            starts.push(element);
            ends.push(element_end);
            element = skip_space(text, element_end);
            if (text[element] !== COMMA) break;
            element = skip_space(text, element + 1);
          }
        }
        at = skip_space(text, end);
        if (text[at] !== COMMA) break;
        at = skip_space(text, at + 1);
      }
    }
    // The rest of the page, its comments left out, read as a whole: what is no page fails here.
    const rest = list
      ? decoder.decode(text.subarray(0, list[0])) + "[]" + decoder.decode(text.subarray(list[1]))
      : decoder.decode(text);
    const paging = JSON.parse(rest) as Partial<CommentPage>;
    delete paging.comments;
    return new CommentPageText(text, Uint32Array.from(starts), Uint32Array.from(ends), paging);
  }

  get length(): number {
    return this.starts.length;
  }

  /** The comments from `from` up to `to` (exclusive), fewer at the page's end. */
  comments(from: number, to: number): Comment[] {
    to = Math.min(to, this.starts.length);
    if (from >= to) return [];
    return JSON.parse(
      "[" + decoder.decode(this.text.subarray(this.starts[from], this.ends[to - 1])) + "]",
    ) as Comment[];
  }
}
