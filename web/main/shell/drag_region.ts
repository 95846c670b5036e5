// Window drag areas: a press on the area's own empty part moves the window, a double press
// toggles maximise; presses on the controls inside reach them as usual.
import type { MouseEvent } from "react";
import { getCurrentWindow } from "../../shared/window";

function on_empty_part(event: MouseEvent<HTMLElement>): boolean {
  return event.button === 0 && event.target === event.currentTarget;
}

export const drag_region = {
  "data-drag-region": "",
  onMouseDown(event: MouseEvent<HTMLElement>) {
    if (!on_empty_part(event) || event.detail > 1) return;
    getCurrentWindow().startDragging().catch(() => {});
  },
  onDoubleClick(event: MouseEvent<HTMLElement>) {
    if (!on_empty_part(event)) return;
    getCurrentWindow().toggleMaximize().catch(() => {});
  },
};
