// What a typed tag becomes before it is added to an item.

/**
 * The tag to add: the text trimmed, one leading "#" removed. Null when nothing is left or the item
 * already has exactly that tag.
 */
export function tag_to_add(typed: string, tags: readonly string[]): string | null {
  const trimmed = typed.trim();
  const tag = trimmed.startsWith("#") ? trimmed.slice(1) : trimmed;
  if (tag === "" || tags.includes(tag)) return null;
  return tag;
}
