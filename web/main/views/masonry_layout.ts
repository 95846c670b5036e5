// Where each card of a long list goes: columns of at least 220 px with 16 px gaps, the list in
// order down the first column and then the next, the columns' heights balanced, no card split.

export const column_min_width = 220;
export const column_gap = 16;

export function column_count(width: number): number {
  return Math.max(1, Math.floor((width + column_gap) / (column_min_width + column_gap)));
}

export interface MasonryLayout {
  columns: number;
  columnWidth: number;
  /** Per card: its column, its top and its height. */
  column: Int32Array;
  top: Float64Array;
  height: Float64Array;
  /** Per column: the index of its first card (columns.length + 1 entries, the last = count). */
  starts: number[];
  /** The tallest column, gaps below each card included. */
  totalHeight: number;
}

/**
 * Splits the cards into contiguous runs, one per column: a card goes to the column in which its
 * middle falls when the whole list is laid end to end and cut into equal lengths, a column that
 * has no card yet keeping it.
 */
export function masonry_layout(heights: ArrayLike<number>, width: number): MasonryLayout {
  const columns = column_count(width);
  const columnWidth = Math.max(0, (width - column_gap * (columns - 1)) / columns);
  const count = heights.length;
  let total = 0;
  for (let i = 0; i < count; i++) total += heights[i] + column_gap;
  const share = total / columns;
  const column = new Int32Array(count);
  const top = new Float64Array(count);
  const height = new Float64Array(count);
  const starts = new Array<number>(columns + 1).fill(count);
  let current = 0;
  let before = 0;
  let column_top = 0;
  let totalHeight = 0;
  starts[0] = 0;
  for (let i = 0; i < count; i++) {
    const h = heights[i];
    const wanted = share > 0 ? Math.min(columns - 1, Math.floor((before + h / 2) / share)) : 0;
    // A column takes at least one card before the next one starts.
    while (current < wanted && column_top > 0) {
      current += 1;
      starts[current] = i;
      column_top = 0;
    }
    column[i] = current;
    top[i] = column_top;
    height[i] = h;
    column_top += h + column_gap;
    totalHeight = Math.max(totalHeight, column_top);
    before += h + column_gap;
  }
  for (let c = current + 1; c <= columns; c++) starts[c] = count;
  return { columns, columnWidth, column, top, height, starts, totalHeight };
}

/** The indexes of the cards that overlap [from, to), column by column, in list order. */
export function visible_cards(layout: MasonryLayout, from: number, to: number): number[] {
  const shown: number[] = [];
  for (let c = 0; c < layout.columns; c++) {
    const end = layout.starts[c + 1];
    // The first card of the column whose bottom lies below `from`.
    let low = layout.starts[c];
    let high = end;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (layout.top[mid] + layout.height[mid] <= from) low = mid + 1;
      else high = mid;
    }
    for (let i = low; i < end && layout.top[i] < to; i++) shown.push(i);
  }
  return shown;
}
