// The pet page's behaviour: the 150 ms animation, the capture badge, click and drag (the system's
// own move drag, else the page moves the window itself once the pointer has gone 4 px), the
// context menu (drawn by the desktop, at its own size, over the small window), drops, and the
// window's place reported in logical pixels.
import { invoke, listen, type UnlistenFn } from "../shared/event";
import { getCurrentWindow, type PhysicalPosition } from "../shared/window";
import { builtin_sheet_url } from "../images/pet_images";
import { menu_actions, menu_label, tooltip_text, type MenuAction } from "./labels";
import { frame_position, sprite_rows, type PetState } from "./sprite";

export interface PetConfig {
  clickCapture: boolean;
  spritesheet: string | null;
  english: boolean;
}

export const tick_ms = 150;
export const badge_ms = 1200;
export const run_stop_ms = 220;
export const drag_threshold_px = 4;

export interface PetPage {
  /** Ends the timers, listeners and subscriptions (the page itself never needs it). */
  stop(): void;
}

function pixel_ratio(): number {
  return window.devicePixelRatio || 1;
}

function ignore(): void {}

export function start_pet_page(): PetPage {
  const sprite = document.getElementById("sprite") as HTMLElement;
  const badge = document.getElementById("badge") as HTMLElement;
  const win = getCurrentWindow();
  const listeners = new AbortController();
  const signal = listeners.signal;
  const subscriptions: Promise<UnlistenFn>[] = [];

  let hovered = false;
  let running = false;
  let run_direction: PetState = "runRight";
  let badge_state: PetState | null = null;
  let shown_state: PetState = "idle";
  let frame_counter = 0;
  let click_capture = true;
  let english = false;
  let menu_open = false;
  let pressed = false;
  let press_point = { x: 0, y: 0 };
  let last_screen = { x: 0, y: 0 };
  let pointer_id = -1;
  let native_moved = false;
  let fallback_drag = false;
  let moved = false;
  let pending = { x: 0, y: 0 };
  let position: PhysicalPosition = { x: 0, y: 0 };
  let position_valid = false;
  let frame_request: number | null = null;
  let badge_timer: ReturnType<typeof setTimeout> | null = null;
  let run_stop_timer: ReturnType<typeof setTimeout> | null = null;

  function pet_state(): PetState {
    if (badge_state) return badge_state;
    if (running) return run_direction;
    return hovered ? "waving" : "idle";
  }

  function tick(): void {
    const state = pet_state();
    if (state !== shown_state) {
      shown_state = state;
      frame_counter = 0;
    }
    sprite.style.backgroundPosition = frame_position(
      state,
      frame_counter % sprite_rows[state].frames,
    );
    frame_counter += 1;
  }

  function show_pet_badge(ok: boolean): void {
    badge_state = ok ? "review" : "failed";
    badge.textContent = ok ? "✓" : "!";
    badge.className = ok ? "badge ok" : "badge bad";
    badge.hidden = false;
    if (badge_timer !== null) clearTimeout(badge_timer);
    badge_timer = setTimeout(() => {
      badge_timer = null;
      badge_state = null;
      badge.hidden = true;
    }, badge_ms);
  }

  function pet_capture_clipboard(): void {
    invoke("capture_clipboard").then(
      () => show_pet_badge(true),
      () => show_pet_badge(false),
    );
  }

  async function load_pet_config(): Promise<void> {
    let config: PetConfig;
    try {
      config = await invoke<PetConfig>("pet_config");
    } catch {
      return;
    }
    click_capture = config.clickCapture;
    english = config.english;
    sprite.style.backgroundImage = `url("${config.spritesheet ?? builtin_sheet_url}")`;
    sprite.title = tooltip_text(config.english, config.clickCapture);
  }

  function read_pet_position(): void {
    win.outerPosition().then(
      (p) => {
        position = { x: p.x, y: p.y };
        position_valid = true;
      },
      () => {
        position_valid = false;
      },
    );
  }

  // The desktop draws the menu at the pointer and closes it on Escape, on a click elsewhere (a press
  // on the sprite too) and when the pet loses focus; the answer is the chosen action, or null.
  function show_pet_menu(): void {
    if (menu_open) return;
    menu_open = true;
    const entries = menu_actions.map((action) => ({ action, label: menu_label(action, english) }));
    invoke<string | null>("choose_from_pet_menu", { entries }).then(
      (chosen) => {
        menu_open = false;
        const action = menu_actions.find((a) => a === chosen);
        if (action) run_menu_action(action);
      },
      () => {
        menu_open = false;
      },
    );
  }

  function run_menu_action(action: MenuAction): void {
    switch (action) {
      case "capture":
        pet_capture_clipboard();
        break;
      case "open":
        invoke("show_main_window").catch(ignore);
        break;
      case "hide":
        invoke("hide_pet").catch(ignore);
        break;
      case "quit":
        invoke("quit_app").catch(ignore);
        break;
    }
  }

  function start_fallback_drag(dx: number): void {
    if (fallback_drag) return;
    fallback_drag = true;
    running = true;
    run_direction = dx < 0 ? "runLeft" : "runRight";
    moved = true;
    if (pointer_id !== -1) {
      try {
        sprite.setPointerCapture(pointer_id);
      } catch {
        // The pointer may already be gone.
      }
    }
    if (!position_valid) read_pet_position();
  }

  function flush_fallback_drag(): void {
    frame_request = null;
    if (!fallback_drag) return;
    const f = pixel_ratio();
    const px = pending.x * f;
    const py = pending.y * f;
    pending = { x: 0, y: 0 };
    if (!position_valid) {
      read_pet_position();
      return;
    }
    if (px === 0 && py === 0) return;
    position = { x: position.x + px, y: position.y + py };
    win.setPosition({ x: Math.round(position.x), y: Math.round(position.y) }).catch(() => {
      position_valid = false;
      read_pet_position();
    });
  }

  function finish_pet_press(cancelled: boolean): void {
    const was_pressed = pressed;
    const was_moved = moved || native_moved || fallback_drag;
    if (frame_request !== null) {
      cancelAnimationFrame(frame_request);
      frame_request = null;
    }
    flush_fallback_drag();
    if (pointer_id !== -1) {
      try {
        sprite.releasePointerCapture(pointer_id);
      } catch {
        // Not captured, or the pointer is gone.
      }
      pointer_id = -1;
    }
    pressed = false;
    native_moved = false;
    fallback_drag = false;
    moved = false;
    running = false;
    document.body.classList.remove("pressed");
    if (!was_moved && !cancelled && was_pressed && !menu_open && click_capture) {
      pet_capture_clipboard();
    }
  }

  function on_window_moved(reported: PhysicalPosition): void {
    const old_x = position.x;
    position = { x: reported.x, y: reported.y };
    position_valid = true;
    if (pressed && !fallback_drag) {
      native_moved = true;
      moved = true;
      running = true;
      run_direction = reported.x < old_x ? "runLeft" : "runRight";
    }
    const f = pixel_ratio();
    invoke("set_pet_position", { x: reported.x / f, y: reported.y / f }).catch(ignore);
    if (run_stop_timer !== null) clearTimeout(run_stop_timer);
    run_stop_timer = setTimeout(() => {
      run_stop_timer = null;
      running = false;
    }, run_stop_ms);
  }

  // Start: the animation, the configuration, the window's place, then the listeners.
  const animation = setInterval(tick, tick_ms);
  void load_pet_config();
  subscriptions.push(listen("pet-config-changed", () => void load_pet_config()));
  read_pet_position();
  subscriptions.push(win.onMoved((event) => on_window_moved(event.payload)));

  sprite.addEventListener(
    "pointerdown",
    (event) => {
      if (event.button !== 0) return;
      pressed = true;
      native_moved = false;
      fallback_drag = false;
      moved = false;
      press_point = { x: event.clientX, y: event.clientY };
      last_screen = { x: event.screenX, y: event.screenY };
      pending = { x: 0, y: 0 };
      pointer_id = event.pointerId;
      document.body.classList.add("pressed");
      win.startDragging().catch(() => {
        console.warn("[Tessary pet] native drag unavailable; using fallback drag");
      });
    },
    { signal },
  );

  window.addEventListener(
    "pointermove",
    (event) => {
      if (!pressed) return;
      const dx = event.clientX - press_point.x;
      const dy = event.clientY - press_point.y;
      if (!native_moved && !fallback_drag) {
        if (Math.hypot(dx, dy) < drag_threshold_px) return;
        start_fallback_drag(dx);
      }
      if (!fallback_drag) return;
      pending = {
        x: pending.x + event.screenX - last_screen.x,
        y: pending.y + event.screenY - last_screen.y,
      };
      last_screen = { x: event.screenX, y: event.screenY };
      if (frame_request === null) frame_request = requestAnimationFrame(flush_fallback_drag);
    },
    { signal },
  );

  window.addEventListener("pointerup", () => finish_pet_press(false), { signal });
  window.addEventListener("pointercancel", () => finish_pet_press(true), { signal });
  sprite.addEventListener("pointerenter", () => (hovered = true), { signal });
  sprite.addEventListener("pointerleave", () => (hovered = false), { signal });

  window.addEventListener(
    "contextmenu",
    (event) => {
      event.preventDefault();
      show_pet_menu();
    },
    { signal },
  );

  window.addEventListener("dragover", (event) => event.preventDefault(), { signal });
  window.addEventListener(
    "drop",
    (event) => {
      event.preventDefault();
      const data = event.dataTransfer;
      const text = data?.getData("text/uri-list") || data?.getData("text/plain") || "";
      if (!text) {
        show_pet_badge(false);
        return;
      }
      invoke("capture", { text }).then(
        () => show_pet_badge(true),
        () => show_pet_badge(false),
      );
    },
    { signal },
  );

  return {
    stop() {
      clearInterval(animation);
      if (badge_timer !== null) clearTimeout(badge_timer);
      if (run_stop_timer !== null) clearTimeout(run_stop_timer);
      if (frame_request !== null) cancelAnimationFrame(frame_request);
      listeners.abort();
      for (const subscription of subscriptions) {
        subscription.then((unlisten) => unlisten().catch(ignore), ignore);
      }
    },
  };
}
