// The WebDAV address as the sync section edits it: a scheme switch and the rest of the address.

export type WebdavScheme = "https" | "http";

export interface SplitAddress {
  scheme: WebdavScheme;
  rest: string;
}

const leading_scheme = /^(https?):\/\//i;

/**
 * The stored address as the switch and the field show it: a leading "http://" or "https://" (any
 * case) becomes the switch and the field keeps the rest; without one the switch is HTTPS and the
 * field shows the address unchanged.
 */
export function split_webdav_address(address: string): SplitAddress {
  const trimmed = address.trim();
  const match = leading_scheme.exec(trimmed);
  if (!match) return { scheme: "https", rest: address };
  return {
    scheme: match[1].toLowerCase() === "http" ? "http" : "https",
    rest: trimmed.slice(match[0].length),
  };
}

/**
 * What typing or pasting into the address field gives: a value that starts with a scheme moves
 * that scheme to the switch (scheme set) and keeps only the rest; any other value stays as typed.
 */
export function typed_webdav_address(value: string): { scheme?: WebdavScheme; rest: string } {
  const match = leading_scheme.exec(value);
  if (!match) return { rest: value };
  return {
    scheme: match[1].toLowerCase() === "http" ? "http" : "https",
    rest: value.slice(match[0].length),
  };
}

/** The address to save and test: the scheme, "://" and the field's text trimmed. */
export function join_webdav_address(scheme: WebdavScheme, rest: string): string {
  return `${scheme}://${rest.trim()}`;
}
