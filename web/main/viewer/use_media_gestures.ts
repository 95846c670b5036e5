// The touch gestures of the media area: swipes through the media, pinch zoom in photo mode and
// the long press that opens the "more" menu.
import { useEffect, useRef, useState, type TouchEvent } from "react";
import { clamp_zoom } from "./media_steps";
import { is_swipe_drag, swipe_outcome } from "./swipe";

export interface GestureTarget {
  count: number;
  zoom: number;
  photo_mode: boolean;
  step(step: number): void;
  set_zoom(zoom: number): void;
  leave_photo_mode(): void;
  open_menu(): void;
}

export interface MediaGestures {
  /** Horizontal finger offset of the gallery, in CSS pixels. */
  offset: number;
  /** A finger is dragging the gallery. */
  swiping: boolean;
  area: {
    onTouchStart(event: TouchEvent): void;
    onTouchMove(event: TouchEvent): void;
    onTouchEnd(event: TouchEvent): void;
  };
  image: {
    onTouchStart(): void;
    onTouchEnd(event: TouchEvent): void;
  };
}

const long_press_ms = 500;

function distance(event: TouchEvent): number {
  const [a, b] = [event.touches[0], event.touches[1]];
  return Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY);
}

export function use_media_gestures(target: GestureTarget): MediaGestures {
  const [offset, setOffset] = useState(0);
  const latest = useRef(target);
  latest.current = target;
  const pinch_start = useRef<number | null>(null);
  const touch_start = useRef<{ x: number; y: number } | null>(null);
  const swiping = useRef(false);
  const long_press = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const long_press_fired = useRef(false);

  const clear_long_press = () => {
    clearTimeout(long_press.current);
    long_press.current = undefined;
  };
  useEffect(() => clear_long_press, []);

  const area = {
    onTouchStart(event: TouchEvent) {
      const { zoom, photo_mode } = latest.current;
      if (event.touches.length === 2 && photo_mode) {
        pinch_start.current = distance(event) / zoom;
        touch_start.current = null;
        return;
      }
      const finger = event.touches[0];
      touch_start.current = { x: finger.clientX, y: finger.clientY };
      swiping.current = false;
    },
    onTouchMove(event: TouchEvent) {
      clear_long_press();
      const { count, zoom, photo_mode, set_zoom } = latest.current;
      if (event.touches.length === 2 && photo_mode && pinch_start.current !== null) {
        set_zoom(clamp_zoom(distance(event) / pinch_start.current));
        return;
      }
      const start = touch_start.current;
      if (!start || count < 2 || zoom !== 1) return;
      const finger = event.touches[0];
      const dx = finger.clientX - start.x;
      if (swiping.current || is_swipe_drag(dx, finger.clientY - start.y)) {
        swiping.current = true;
        setOffset(dx);
      }
    },
    onTouchEnd(event: TouchEvent) {
      clear_long_press();
      pinch_start.current = null;
      const start = touch_start.current;
      const { zoom, photo_mode, step, leave_photo_mode } = latest.current;
      if (!start || zoom > 1) {
        setOffset(0);
        return;
      }
      const finger = event.changedTouches[0];
      const outcome = finger
        ? swipe_outcome(finger.clientX - start.x, finger.clientY - start.y, photo_mode)
        : null;
      if (outcome === "next") step(1);
      else if (outcome === "previous") step(-1);
      else if (outcome === "leave-photo-mode") leave_photo_mode();
      setOffset(0);
      swiping.current = false;
      touch_start.current = null;
    },
  };

  const image = {
    onTouchStart() {
      long_press_fired.current = false;
      clear_long_press();
      long_press.current = setTimeout(() => {
        long_press.current = undefined;
        long_press_fired.current = true;
        latest.current.open_menu();
      }, long_press_ms);
    },
    onTouchEnd(event: TouchEvent) {
      // After a long press or during a swipe the lift is no click.
      if (long_press_fired.current || swiping.current) event.preventDefault();
    },
  };

  return { offset, swiping: swiping.current, area, image };
}
