// A round badge in the source's colour with the first letter of the author or the source.
import type { Item } from "../api/library_types";
import { source_color } from "../lib/source_color";

export interface AvatarProps {
  item: Pick<Item, "author" | "sourceName">;
  size?: number;
}

export function Avatar({ item, size = 20 }: AvatarProps) {
  const name = item.author ?? item.sourceName;
  return (
    <span
      className="avatar"
      style={{
        width: size,
        height: size,
        fontSize: size * 0.48,
        background: source_color(item.sourceName),
      }}
    >
      {name.charAt(0)}
    </span>
  );
}
