// The left part of the viewer: the current media item large (video, Live Photo, gallery or single
// image) with its counter, arrows and dots, or a placeholder when there is nothing to show.
import type { CSSProperties, MouseEvent } from "react";
import type { Asset, Item } from "../api/library_types";
import { translate_text } from "../i18n/translate";
import { Icon } from "../icons";
import { media_stream_url, media_url } from "../lib/media";
import { is_narrow_mobile } from "../platform";
import { is_gallery, type MediaView } from "./media_steps";
import { use_media_gestures } from "./use_media_gestures";

export interface MediaAreaProps {
  item: Item;
  view: MediaView;
  photoMode: boolean;
  onStep(step: number): void;
  onPick(index: number): void;
  onLive(on: boolean): void;
  onZoom(zoom: number): void;
  onPhotoMode(on: boolean): void;
  onMenu(): void;
}

function narrow_viewport(): boolean {
  return window.innerWidth <= 720 || is_narrow_mobile;
}

export function MediaArea(props: MediaAreaProps) {
  const { item, view, photoMode, onStep, onPick, onLive, onZoom, onPhotoMode, onMenu } = props;
  const { assets } = item;
  const current: Asset | undefined = assets[view.index];
  const gestures = use_media_gestures({
    count: assets.length,
    zoom: view.zoom,
    photo_mode: photoMode,
    step: onStep,
    set_zoom: onZoom,
    leave_photo_mode: () => onPhotoMode(false),
    open_menu: onMenu,
  });

  if (!current) {
    return (
      <div className="viewer-media empty">
        <div className="viewer-placeholder">
          {item.status === "pending" ? (
            <>
              <Icon name="spinner" size={36} className="spin" />
              {translate_text("正在采集…")}
            </>
          ) : (
            <>
              <Icon name="note" size={36} />
              {translate_text("这条收藏没有图片或视频")}
            </>
          )}
        </div>
      </div>
    );
  }

  const image = (asset: Asset, key?: number) => (
    <img
      key={key}
      src={media_url(item, asset.file)}
      alt={item.title}
      draggable={false}
      style={photoMode ? { transform: `scale(${view.zoom})` } : undefined}
      onClick={() => {
        if (!photoMode && narrow_viewport()) {
          onZoom(1);
          onPhotoMode(true);
        }
      }}
      onDoubleClick={() => photoMode && onZoom(view.zoom === 1 ? 2 : 1)}
      onContextMenu={(event: MouseEvent) => {
        event.preventDefault();
        onMenu();
      }}
      onTouchStart={gestures.image.onTouchStart}
      onTouchEnd={gestures.image.onTouchEnd}
    />
  );

  let content;
  if (current.kind === "video") {
    content = (
      <video key={view.index} src={media_stream_url(item, current.file)} controls autoPlay />
    );
  } else if (current.kind === "live" && current.videoFile && view.live) {
    content = (
      <video
        key={view.index}
        src={media_stream_url(item, current.videoFile)}
        poster={media_url(item, current.file)}
        muted
        playsInline
        autoPlay
        onEnded={() => onLive(false)}
      />
    );
  } else if (is_gallery(assets)) {
    const track: CSSProperties = {
      transform: `translateX(calc(${-100 * view.index}% + ${gestures.offset}px))`,
      ...(gestures.swiping && { transition: "none" }),
    };
    content = (
      <div className="viewer-gallery-track" style={track}>
        {assets.map((asset, index) => image(asset, index))}
      </div>
    );
  } else {
    content = image(current);
  }

  const count = assets.length;
  return (
    <div className="viewer-media" {...gestures.area}>
      {content}
      {current.kind === "live" && current.videoFile && (
        <button
          type="button"
          className={view.live ? "tag left live-toggle on" : "tag left live-toggle"}
          onMouseEnter={() => onLive(true)}
          onClick={() => onLive(!view.live)}
        >
          <Icon name="live" size={12} /> {translate_text("实况")}
        </button>
      )}
      {count > 1 && (
        <>
          <span className="tag right">
            {view.index + 1}/{count}
          </span>
          <button
            type="button"
            className="nav-arrow left"
            aria-label={translate_text("上一张")}
            onClick={() => onStep(-1)}
          >
            <Icon name="arrow" size={18} className="flip" />
          </button>
          <button
            type="button"
            className="nav-arrow right"
            aria-label={translate_text("下一张")}
            onClick={() => onStep(1)}
          >
            <Icon name="arrow" size={18} />
          </button>
          <div className="dots">
            {assets.map((_, index) => (
              <button
                type="button"
                key={index}
                className={index === view.index ? "on" : undefined}
                onClick={() => onPick(index)}
              />
            ))}
          </div>
        </>
      )}
    </div>
  );
}
