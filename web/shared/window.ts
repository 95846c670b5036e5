// The page's own window: theme, dragging, maximising, position and its move events. Every operation
// acts on the window whose page calls it.
import { currentLabel, invoke, listen, type EventHandler, type UnlistenFn } from "./event";

export type Theme = "light" | "dark";

export interface PhysicalPosition {
  x: number;
  y: number;
}

export interface CurrentWindow {
  readonly label: string;
  /** null follows the system again. */
  setTheme(theme: Theme | null): Promise<void>;
  startDragging(): Promise<void>;
  toggleMaximize(): Promise<void>;
  outerPosition(): Promise<PhysicalPosition>;
  setPosition(position: PhysicalPosition): Promise<void>;
  onMoved(handler: EventHandler<PhysicalPosition>): Promise<UnlistenFn>;
}

export function getCurrentWindow(): CurrentWindow {
  return {
    label: currentLabel(),
    setTheme: (theme) => invoke("plugin:window|set_theme", { theme }),
    startDragging: () => invoke("plugin:window|start_dragging"),
    toggleMaximize: () => invoke("plugin:window|toggle_maximize"),
    outerPosition: () => invoke("plugin:window|outer_position"),
    setPosition: ({ x, y }) => invoke("plugin:window|set_position", { x, y }),
    onMoved: (handler) => listen("window-moved", handler),
  };
}
