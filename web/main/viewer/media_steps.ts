// Which media item the viewer shows and how the arrows, keys, swipes and dots move through them.
import type { Asset } from "../api/library_types";

/** The media part of the viewer's state. */
export interface MediaView {
  /** Position of the current media item in the item's assets. */
  index: number;
  /** The current Live Photo plays its video. */
  live: boolean;
  /** Image scale in photo mode, 1 to 4. */
  zoom: number;
}

export const first_media: MediaView = { index: 0, live: false, zoom: 1 };

/**
 * One step forwards (+1) or backwards (-1), wrapping at both ends; the step also stops the live
 * video and resets the zoom. Nothing moves with fewer than two media items.
 */
export function step_media(view: MediaView, step: number, count: number): MediaView {
  if (count < 2) return view;
  return { index: (view.index + step + count) % count, live: false, zoom: 1 };
}

/** The view kept inside the item's media after a new copy of the item brought fewer of them. */
export function within_media(view: MediaView, count: number): MediaView {
  const last = Math.max(0, count - 1);
  return view.index <= last ? view : { ...view, index: last };
}

/** A dot picks its media item directly and changes nothing else. */
export function pick_media(view: MediaView, index: number): MediaView {
  return { ...view, index };
}

/** The images stand side by side only when there are several and every one is a still image. */
export function is_gallery(assets: readonly Asset[]): boolean {
  return assets.length > 1 && assets.every((asset) => asset.kind === "image");
}

export const min_zoom = 1;
export const max_zoom = 4;

export function clamp_zoom(zoom: number): number {
  return Math.min(max_zoom, Math.max(min_zoom, zoom));
}
