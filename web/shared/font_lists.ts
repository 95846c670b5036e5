// The font lists of a page's stylesheet (custom properties on the root element, defined once in the
// CSS), trimmed at start to the families this machine has. The web view looks up every named family
// afresh for each size and weight it draws, and one that is not installed yields nothing but those
// lookups; left out, it costs nothing and the text looks the same. The shell hands the installed
// families to its pages with their bootstrap; a page without them keeps its lists whole.

// Names the engine resolves itself instead of looking them up as installed families. The ui-*
// names are not among them: on this engine they are plain family names.
const GENERIC_FAMILIES = new Set([
  "serif",
  "sans-serif",
  "monospace",
  "cursive",
  "fantasy",
  "system-ui",
  "emoji",
  "math",
  "fangsong",
  "-webkit-body",
  "-webkit-pictograph",
  "-webkit-standard",
]);

/** The entries of a font-family list as written: quoted names keep their quotes. */
function listEntries(list: string): string[] {
  const entries: string[] = [];
  let current = "";
  let quote = "";
  for (let i = 0; i < list.length; ++i) {
    const c = list[i];
    if (quote) {
      current += c;
      if (c === "\\" && i + 1 < list.length) current += list[++i];
      else if (c === quote) quote = "";
    } else if (c === '"' || c === "'") {
      quote = c;
      current += c;
    } else if (c === ",") {
      entries.push(current.trim());
      current = "";
    } else {
      current += c;
    }
  }
  entries.push(current.trim());
  return entries.filter((entry) => entry !== "");
}

/** A family name as fontconfig compares it: without quotes, case or blanks. */
function familyKey(name: string): string {
  let bare = name.trim();
  const quoted = /^(["'])(.*)\1$/s.exec(bare);
  if (quoted) bare = quoted[2].replace(/\\(.)/gs, "$1");
  return bare.toLowerCase().replace(/\s+/g, "");
}

/**
 * `list` without the named families missing from `installed` (keys as familyKey gives them);
 * generic families stay. A list that would keep no family at all stays as it is.
 */
export function installedFontList(list: string, installed: ReadonlySet<string>): string {
  const entries = listEntries(list);
  const kept = entries.filter((entry) => {
    const key = familyKey(entry);
    return GENERIC_FAMILIES.has(key) || installed.has(key);
  });
  if (kept.length === 0 || kept.length === entries.length) return list;
  return kept.join(", ");
}

/**
 * Sets each of `properties` (custom properties holding font lists) on the root element to its list
 * without the families the shell did not find installed. Run before the first render.
 */
export function trimFontLists(
  properties: readonly string[],
  families: readonly string[] | undefined = window.__TESSARY__?.fontFamilies,
): void {
  if (!families || families.length === 0) return;
  const installed = new Set(families.map(familyKey));
  const root = document.documentElement;
  const style = getComputedStyle(root);
  for (const property of properties) {
    const list = style.getPropertyValue(property).trim();
    if (!list) continue;
    const trimmed = installedFontList(list, installed);
    if (trimmed !== list) root.style.setProperty(property, trimmed);
  }
}
