// Where the item viewer opens over the page: for now a small panel with the item's title and the
// previous, next and close controls.
import { translate_text } from "../i18n/translate";
import { Icon } from "../icons";
import type { ViewerPlace } from "./viewer_slot";

export interface ViewerSlotProps {
  place: ViewerPlace;
  onSelect(id: string | null): void;
}

export function ViewerSlot({ place, onSelect }: ViewerSlotProps) {
  const { item, previous, next } = place;
  return (
    <div
      className="scrim"
      onClick={(event) => {
        if (event.target === event.currentTarget) onSelect(null);
      }}
    >
      <div className="viewer-slot" data-id={item.id}>
        <h2>{item.title}</h2>
        <div className="viewer-slot-actions">
          <button
            type="button"
            className="icon-btn flip"
            disabled={previous === null}
            onClick={() => previous !== null && onSelect(previous)}
          >
            <Icon name="arrow" size={16} />
          </button>
          <button
            type="button"
            className="icon-btn"
            disabled={next === null}
            onClick={() => next !== null && onSelect(next)}
          >
            <Icon name="arrow" size={16} />
          </button>
          <button
            type="button"
            className="icon-btn"
            title={translate_text("关闭")}
            onClick={() => onSelect(null)}
          >
            <Icon name="close" size={16} />
          </button>
        </div>
      </div>
    </div>
  );
}
