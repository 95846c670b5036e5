// The cards of the shown list in columns, in list order down the first column, then the next.
// Short lists are left to the browser's multi-column layout; long ones are windowed.
import { CardCell, type MasonryProps } from "./CardCell";
import { WindowedMasonry } from "./WindowedMasonry";

export type { MasonryProps };

/** Lists longer than this put only the cards near the view into the page. */
export const windowing_threshold = 400;

export function Masonry({ items, onOpen, onMenu }: MasonryProps) {
  if (items.length > windowing_threshold)
    return <WindowedMasonry items={items} onOpen={onOpen} onMenu={onMenu} />;
  return (
    <div className="masonry">
      {items.map((item) => (
        <CardCell key={item.id} item={item} onOpen={onOpen} onMenu={onMenu} />
      ))}
    </div>
  );
}
