// Finding a web address in a text the user typed, pasted or copied.

// http or https, then everything up to white space, a full-width comma or full stop, a closing
// bracket "】" or "」", a double quote, "<" or ">".
const url_pattern = /https?:\/\/[^\p{White_Space}，。】」"<>]+/u;

/** The first web address in the text, or null. */
export function first_url(text: string): string | null {
  return url_pattern.exec(text)?.[0] ?? null;
}
