// A card's height before it has been drawn, from what it will show; measured heights replace it.
import type { Item } from "../api/library_types";
import { card_preview } from "./card_preview";

// The body: paddings, a title of one or two lines and the footer.
const body_padding = 26;
const title_line = 20.3;
const footer = 28;
const state_block = 150;
const excerpt_line = 21.45;
const excerpt_padding = 16;

export function card_height_estimate(item: Item, width: number): number {
  const chars_per_line = Math.max(8, Math.floor((width - 28) / 14));
  const title_lines = item.title === "" ? 1 : Math.min(2, Math.ceil(item.title.length / chars_per_line));
  let height = body_padding + title_lines * title_line + footer;
  if (card_preview(item)) {
    // Pictures are mostly portrait; the stylesheet keeps them between 120 and 420 px high.
    height += Math.min(420, Math.max(120, width * 1.25));
  } else if (item.status === "pending" || item.status === "failed") {
    height += state_block;
  } else if (item.text !== "") {
    const excerpt_chars = Math.max(8, Math.floor((width - 32) / 13));
    let lines = 0;
    for (const line of item.text.split("\n")) lines += Math.max(1, Math.ceil(line.length / excerpt_chars));
    height += excerpt_padding + Math.min(6, lines) * excerpt_line;
  }
  return Math.round(height);
}
