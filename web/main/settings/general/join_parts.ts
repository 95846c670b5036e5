// Joins the non-empty parts of a description with " · ".
export function join_parts(parts: readonly (string | null | undefined)[]): string {
  return parts.filter((part) => part).join(" · ");
}
