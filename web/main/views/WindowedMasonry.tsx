// The masonry for long lists: only the cards near the view are in the page. Heights start as
// estimates and are replaced by measured ones per item id; the card at the top of the view stays
// where it is when heights above it change.
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import { card_height_estimate } from "./card_height";
import { CardCell, type MasonryProps } from "./CardCell";
import { column_count, column_gap, masonry_layout, visible_cards } from "./masonry_layout";

// How far beyond the view cards are drawn, in pixels.
const overscan = 800;

interface View {
  top: number;
  height: number;
  width: number;
}

function scroll_parent(element: HTMLElement): HTMLElement {
  return (element.closest(".content") as HTMLElement | null) ?? document.documentElement;
}

function column_width(width: number): number {
  const columns = column_count(width);
  return Math.max(0, (width - column_gap * (columns - 1)) / columns);
}

export function WindowedMasonry({ items, onOpen, onMenu }: MasonryProps) {
  const box = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<View>({ top: 0, height: 0, width: 0 });
  // Measured heights by item id, each for the column width it was measured at.
  const measured = useRef(new Map<string, { width: number; height: number }>());
  const [version, setVersion] = useState(0);
  const anchor = useRef<{ id: string; top: number } | null>(null);

  useLayoutEffect(() => {
    const element = box.current!;
    const scroller = scroll_parent(element);
    const update = () => {
      const offset =
        element.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
      const next = {
        top: scroller.scrollTop - offset,
        height: scroller.clientHeight,
        width: element.clientWidth,
      };
      setView((last) =>
        last.top === next.top && last.height === next.height && last.width === next.width ? last : next,
      );
    };
    update();
    let frame = 0;
    const soon = () => {
      if (frame === 0)
        frame = requestAnimationFrame(() => {
          frame = 0;
          update();
        });
    };
    scroller.addEventListener("scroll", soon, { passive: true });
    const resized = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(soon);
    resized?.observe(element);
    resized?.observe(scroller);
    return () => {
      cancelAnimationFrame(frame);
      scroller.removeEventListener("scroll", soon);
      resized?.disconnect();
    };
  }, []);

  const width = column_width(view.width);
  // Estimates by item, for the column width they were made at.
  const estimates = useRef(new WeakMap<object, { width: number; height: number }>());
  const layout = useMemo(() => {
    const heights = new Float64Array(items.length);
    for (let i = 0; i < items.length; i++) {
      const item = items[i];
      const known = measured.current.get(item.id);
      if (known && known.width === width) {
        heights[i] = known.height;
        continue;
      }
      let estimate = estimates.current.get(item);
      if (!estimate || estimate.width !== width) {
        estimate = { width, height: card_height_estimate(item, width) };
        estimates.current.set(item, estimate);
      }
      heights[i] = estimate.height;
    }
    return masonry_layout(heights, view.width);
    // `version` counts the heights measured since the last layout.
  }, [items, width, view.width, version]);

  const cells = useRef<ResizeObserver | null>(null);
  if (cells.current === null && typeof ResizeObserver !== "undefined") {
    cells.current = new ResizeObserver((entries) => {
      let changed = false;
      for (const entry of entries) {
        const cell = entry.target as HTMLElement;
        const id = cell.dataset.id!;
        const height = cell.offsetHeight;
        const cell_width = cell.offsetWidth;
        const known = measured.current.get(id);
        if (height > 0 && (!known || known.height !== height || known.width !== cell_width)) {
          measured.current.set(id, { width: cell_width, height });
          changed = true;
        }
      }
      if (changed) setVersion((v) => v + 1);
    });
  }
  const observe = useCallback((cell: HTMLDivElement | null) => {
    if (!cell || !cells.current) return;
    const observer = cells.current;
    observer.observe(cell);
    return () => observer.unobserve(cell);
  }, []);
  useLayoutEffect(() => () => cells.current?.disconnect(), []);

  const shown = visible_cards(layout, view.top - overscan, view.top + view.height + overscan);

  // Keeps the card at the top of the view in place when the heights above it change.
  useLayoutEffect(() => {
    const held = anchor.current;
    const index = held ? items.findIndex((item) => item.id === held.id) : -1;
    if (held && index >= 0 && layout.top[index] !== held.top && view.top > 0) {
      scroll_parent(box.current!).scrollTop += layout.top[index] - held.top;
    }
    let first = -1;
    for (const i of shown) {
      if (layout.top[i] + layout.height[i] > view.top && (first < 0 || layout.top[i] < layout.top[first]))
        first = i;
    }
    anchor.current = first >= 0 ? { id: items[first].id, top: layout.top[first] } : null;
  });

  return (
    <div
      ref={box}
      className="masonry windowed"
      style={{ height: Math.max(0, layout.totalHeight - column_gap) }}
    >
      {shown.map((i) => {
        const item = items[i];
        return (
          <div
            key={item.id}
            ref={observe}
            className="masonry-cell"
            data-id={item.id}
            style={{
              left: layout.column[i] * (layout.columnWidth + column_gap),
              top: layout.top[i],
              width: layout.columnWidth,
            }}
          >
            <CardCell item={item} onOpen={onOpen} onMenu={onMenu} />
          </div>
        );
      })}
    </div>
  );
}
