// One item on the Notes and Favourites pages: its media or state, its title and where it is from.
import { useEffect, useRef, type MouseEvent, type TouchEvent } from "react";
import { command_api } from "../api/command_api";
import type { Item } from "../api/library_types";
import { translate_text } from "../i18n/translate";
import { Icon } from "../icons";
import { relative_time } from "../lib/format";
import { media_url } from "../lib/media";
import { Avatar } from "./Avatar";
import { card_preview } from "./card_preview";

export const long_press_ms = 450;

export interface ItemCardProps {
  item: Item;
  onOpen(): void;
  onMenu(x: number, y: number): void;
}

function CardMedia({ item }: { item: Item }) {
  const preview = card_preview(item);
  if (preview) {
    const src = media_url(item, preview.asset.file);
    return (
      <div className="card-media">
        {preview.asset.kind === "video" ? (
          <video src={src} muted preload="metadata" />
        ) : (
          <img src={src} loading="lazy" decoding="async" alt="" />
        )}
        {preview.badge && (
          <span className="tag left">
            <Icon name={preview.badge} size={12} />{" "}
            {translate_text(preview.badge === "live" ? "实况" : "视频")}
          </span>
        )}
        {preview.count !== null && <span className="tag right">{preview.count}</span>}
      </div>
    );
  }
  if (item.status === "pending") {
    return (
      <div className="card-state pending">
        <Icon name="spinner" size={22} className="spin" />
        {translate_text("正在采集…")}
      </div>
    );
  }
  if (item.status === "failed") {
    return (
      <div className="card-state failed">
        <Icon name="alert" size={22} />
        <span>{item.error ? translate_text(item.error) : translate_text("采集失败")}</span>
        {item.url !== "" && (
          <button
            type="button"
            className="btn small"
            onClick={(event) => {
              event.stopPropagation();
              command_api.retry(item.id).catch(() => {});
            }}
          >
            {translate_text("重试")}
          </button>
        )}
      </div>
    );
  }
  return item.text !== "" ? <div className="card-excerpt">{item.text}</div> : null;
}

export function ItemCard({ item, onOpen, onMenu }: ItemCardProps) {
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const pressed = useRef(false);
  useEffect(() => () => clearTimeout(timer.current), []);

  const cancel_press = () => clearTimeout(timer.current);
  const start_press = (event: TouchEvent) => {
    const touch = event.touches[0];
    if (!touch) return;
    const { clientX, clientY } = touch;
    pressed.current = false;
    clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      pressed.current = true;
      onMenu(clientX, clientY);
    }, long_press_ms);
  };
  // The button of the last press: a click that ends a press of another button opens nothing.
  const press_button = useRef(0);
  const click = (event: MouseEvent) => {
    // The click that ends a long press belongs to the menu, not to the viewer.
    if (event.button !== 0 || press_button.current !== 0) return;
    if (pressed.current) {
      pressed.current = false;
      return;
    }
    onOpen();
  };
  const context_menu = (event: MouseEvent) => {
    event.preventDefault();
    onMenu(event.clientX, event.clientY);
  };

  return (
    <div
      className="card"
      data-id={item.id}
      onMouseDown={(event) => (press_button.current = event.button)}
      onClick={click}
      onContextMenu={context_menu}
      onTouchStart={start_press}
      onTouchMove={cancel_press}
      onTouchEnd={cancel_press}
      onTouchCancel={cancel_press}
    >
      <CardMedia item={item} />
      <div className="card-body">
        <h3>
          {item.favorite && <Icon name="star" size={13} fill="currentColor" className="fav-mark" />}
          {item.title}
        </h3>
        <footer>
          <Avatar item={item} size={18} />
          <span className="who">{item.author ?? translate_text(item.sourceName)}</span>
          <span className="when">{relative_time(item.createdAt, translate_text)}</span>
        </footer>
      </div>
    </div>
  );
}
