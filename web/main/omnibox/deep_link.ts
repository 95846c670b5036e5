// Reading a tessary: link: which captures it asks for, within the limits a link may carry.

/** More url values than this in one link capture nothing. */
export const max_deep_link_values = 50;
/** A link longer than this (UTF-16 code units) captures nothing. */
export const max_deep_link_length = 49_152;

/**
 * What one link asks for: a text to save (possibly empty), or the web addresses to capture, in
 * order. Null for a text that is no link of ours, which is then not remembered as handled.
 */
export type DeepLinkPlan = { kind: "text"; text: string } | { kind: "capture"; urls: string[] };

function parse_url(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

/** The addresses of the url values: repeats dropped, the first unparsable value ends the list. */
function capture_urls(values: string[]): string[] {
  const urls: string[] = [];
  for (const value of new Set(values)) {
    const url = parse_url(value);
    if (!url) break;
    if (url.protocol !== "http:" && url.protocol !== "https:") continue;
    if (url.username !== "" || url.password !== "") continue;
    urls.push(url.href);
  }
  return urls;
}

export function read_deep_link(text: string): DeepLinkPlan | null {
  const url = parse_url(text);
  if (!url || url.protocol !== "tessary:") return null;
  // Hosts are compared as written: "Capture" is not "capture".
  if (url.host === "clipboard") {
    return { kind: "text", text: url.searchParams.get("text") ?? "" };
  }
  if (url.host !== "capture" && url.host !== "share") return null;
  const values = url.searchParams.getAll("url");
  if (text.length > max_deep_link_length || values.length > max_deep_link_values) {
    return { kind: "capture", urls: [] };
  }
  return { kind: "capture", urls: capture_urls(values) };
}

export interface DeepLinkActions {
  /** Captures one web address. */
  capture(url: string): void;
  /** Saves a text into the quick-capture folder. */
  save_text(text: string): void;
}

/**
 * Handles each link once for the life of the set: a link is remembered before its captures start,
 * so the same link arriving again (at start and as a report) does nothing.
 */
export function handle_deep_link(text: string, handled: Set<string>, actions: DeepLinkActions) {
  if (handled.has(text)) return;
  const plan = read_deep_link(text);
  if (!plan) return;
  handled.add(text);
  if (plan.kind === "text") {
    if (plan.text !== "") actions.save_text(plan.text);
    return;
  }
  for (const url of plan.urls) actions.capture(url);
}
