import { describe, expect, it } from "vitest";
import {
  column_count,
  masonry_layout,
  visible_cards,
  type MasonryLayout,
} from "../../main/views/masonry_layout";

function columns_of(layout: MasonryLayout): number[][] {
  const out: number[][] = Array.from({ length: layout.columns }, () => []);
  layout.column.forEach((column, i) => out[column].push(i));
  return out;
}

function column_heights(layout: MasonryLayout): number[] {
  return columns_of(layout).map((ids) => ids.reduce((sum, i) => sum + layout.height[i] + 16, 0));
}

describe("column_count", () => {
  it.each([
    [219, 1],
    [455, 1],
    [456, 2],
    [524, 2],
    [691, 2],
    [692, 3],
    [760, 3],
  ])("%i px holds %i columns", (width, columns) => {
    expect(column_count(width)).toBe(columns);
  });
});

describe("masonry_layout", () => {
  const heights = [300, 120, 420, 200, 180, 260, 150, 390, 240, 310, 170, 220];

  it.each([
    [524, 2, 254],
    [760, 3, 242.66666666666666],
  ])("at %i px: %i columns of %f px, in list order, balanced", (width, columns, column_width) => {
    const layout = masonry_layout(heights, width);
    expect(layout.columns).toBe(columns);
    expect(layout.columnWidth).toBeCloseTo(column_width);
    // Down the first column, then the next: the columns hold consecutive runs of the list.
    expect(columns_of(layout).flat()).toEqual(heights.map((_, i) => i));
    // No column is longer than another by more than the tallest card.
    const tall = column_heights(layout);
    expect(Math.max(...tall) - Math.min(...tall)).toBeLessThanOrEqual(Math.max(...heights));
    expect(layout.totalHeight).toBe(Math.max(...tall));
    // Cards in a column follow one another with 16 px gaps.
    for (const run of columns_of(layout)) {
      run.forEach((i, k) => {
        const expected = k === 0 ? 0 : layout.top[run[k - 1]] + heights[run[k - 1]] + 16;
        expect(layout.top[i]).toBe(expected);
      });
    }
  });

  it("leaves columns empty when there are fewer cards", () => {
    const layout = masonry_layout([100], 760);
    expect(columns_of(layout)).toEqual([[0], [], []]);
    expect(layout.starts).toEqual([0, 1, 1, 1]);
  });
});

describe("visible_cards", () => {
  // Two columns: cards 0-4 of 100 px in the first, 5-9 in the second.
  const layout = masonry_layout(Array(10).fill(100), 524);

  it.each([
    [0, 100, [0, 5]],
    [100, 116, []],
    [110, 240, [1, 2, 6, 7]],
    [500, 1000, [4, 9]],
    [0, 10000, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]],
  ])("from %i to %i shows %j", (from, to, shown) => {
    expect(visible_cards(layout, from, to)).toEqual(shown);
  });
});
