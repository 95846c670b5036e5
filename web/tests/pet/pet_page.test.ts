import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../fake-shell";
import { start_pet_page, tick_ms, type PetConfig, type PetPage } from "../../pet/pet_page";

const page_body = (() => {
  const html = readFileSync(resolve(import.meta.dirname, "../../pet.html"), "utf8");
  return html.slice(html.indexOf("<body>") + "<body>".length, html.indexOf("</body>"));
})();

const chinese: PetConfig = { clickCapture: true, spritesheet: null, english: false };

let shell: ReturnType<typeof installFakeShell>;
let page: PetPage;

const el = (id: string) => document.getElementById(id) as HTMLElement;
const calls = (cmd: string) => shell.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

function deliver(event: string, payload: unknown = null) {
  window.__TESSARY_DELIVER__!({ event, payload });
}

function pointer(type: string, target: EventTarget, x: number, y: number, button = 0) {
  const event = new PointerEvent(type, {
    bubbles: true,
    cancelable: true,
    button,
    pointerId: 7,
    clientX: x,
    clientY: y,
    screenX: x + 1000,
    screenY: y + 500,
  });
  target.dispatchEvent(event);
}

const press = (x = 20, y = 20) => pointer("pointerdown", el("sprite"), x, y);
const move = (x: number, y: number) => pointer("pointermove", el("sprite"), x, y);
const release = (x = 20, y = 20) => pointer("pointerup", el("sprite"), x, y);

async function settle(ms = 0) {
  await vi.advanceTimersByTimeAsync(ms);
}

// The sprite's row: the vertical part of its background position.
function shown_row(): number {
  const y = el("sprite").style.backgroundPosition.split(" ")[1];
  return Math.round((parseFloat(y) * 8) / 100);
}

async function start(config: PetConfig = chinese) {
  shell.answers.set("pet_config", { value: config });
  page = start_pet_page();
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers({
    toFake: [
      "setTimeout",
      "clearTimeout",
      "setInterval",
      "clearInterval",
      "requestAnimationFrame",
      "cancelAnimationFrame",
    ],
  });
  document.body.innerHTML = page_body;
  shell = installFakeShell("pet", "pet-key");
  shell.answers.set("plugin:event|listen", { value: 1 });
  shell.answers.set("plugin:window|outer_position", { value: { x: 100, y: 50 } });
  shell.answers.set("capture_clipboard", { value: "item-1" });
  Object.defineProperty(window, "devicePixelRatio", { value: 1, configurable: true });
});

afterEach(() => {
  page.stop();
  vi.useRealTimers();
});

describe("click and drag", () => {
  it("counts a press that wanders under 4 px as a click and captures", async () => {
    await start();
    press(20, 20);
    move(22, 22);
    release(22, 22);
    await settle();
    expect(calls("capture_clipboard")).toHaveLength(1);
    expect(calls("plugin:window|start_dragging")).toHaveLength(1);
    expect(calls("plugin:window|set_position")).toEqual([]);
  });

  it("never captures on pointercancel", async () => {
    await start();
    press();
    pointer("pointercancel", el("sprite"), 20, 20);
    await settle();
    release();
    await settle();
    expect(calls("capture_clipboard")).toEqual([]);
  });

  it("moves the window itself after 4 px and does not capture", async () => {
    Object.defineProperty(window, "devicePixelRatio", { value: 2, configurable: true });
    await start();
    press(20, 20);
    move(17, 20); // 3 px: still a click
    move(10, 20); // 10 px left of the press
    move(5, 24);
    await settle(20); // one animation frame
    // The whole way from the press point, in physical pixels, in one move.
    expect(calls("plugin:window|set_position")).toEqual([{ x: 100 - 30, y: 50 + 8 }]);
    await settle(tick_ms);
    expect(shown_row()).toBe(2); // runLeft
    release(5, 24);
    await settle();
    expect(calls("capture_clipboard")).toEqual([]);
  });

  it("does not capture when click capture is off", async () => {
    await start({ ...chinese, clickCapture: false });
    press();
    release();
    await settle();
    expect(calls("capture_clipboard")).toEqual([]);
  });

  it("warns and waits for the fallback when the native drag is refused", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    shell.answers.set("plugin:window|start_dragging", { error: "not allowed" });
    await start();
    press();
    await settle();
    expect(warn).toHaveBeenCalledWith("[Tessary pet] native drag unavailable; using fallback drag");
    warn.mockRestore();
  });

  // The desktop shell's side of a press: start_dragging only arms the system's move; the pointer's
  // way then goes to the system, not to the page, while the window moves; the press's release
  // reaches the page after the move, when the pointer is let go. A press let go where it began
  // is a click and its release comes at once.
  async function system_move(positions: { x: number; y: number }[]) {
    press();
    await settle();
    for (const position of positions) {
      deliver("window-moved", position);
      await settle(tick_ms);
    }
    release();
    await settle();
  }
  async function click() {
    press();
    await settle();
    release();
    await settle();
  }

  it("treats a window move during a press as a native drag", async () => {
    await start();
    press();
    deliver("window-moved", { x: 90, y: 50 });
    await settle(tick_ms);
    expect(shown_row()).toBe(2); // runLeft: the window went left
    deliver("window-moved", { x: 95, y: 50 });
    await settle(tick_ms);
    expect(shown_row()).toBe(1); // runRight
    release();
    await settle();
    expect(calls("capture_clipboard")).toEqual([]);
  });

  it("captures once for every click, before and after system moves, and never for a move", async () => {
    await start();
    await click();
    await system_move([{ x: 90, y: 50 }, { x: 80, y: 45 }]);
    await click();
    await click();
    await system_move([{ x: 100, y: 60 }]);
    await click();
    expect(calls("capture_clipboard")).toHaveLength(4);
    expect(calls("plugin:window|start_dragging")).toHaveLength(6);
    expect(calls("plugin:window|set_position")).toEqual([]);
  });
});

describe("window moves", () => {
  it("reports each move in logical pixels", async () => {
    Object.defineProperty(window, "devicePixelRatio", { value: 1.5, configurable: true });
    await start();
    deliver("window-moved", { x: 300, y: 150 });
    await settle();
    expect(calls("set_pet_position")).toEqual([{ x: 200, y: 100 }]);
  });
});

describe("badge", () => {
  it("shows the result of a capture for 1,200 ms with its row", async () => {
    await start();
    press();
    release();
    await settle();
    expect(el("badge").hidden).toBe(false);
    expect(el("badge").textContent).toBe("✓");
    expect(el("badge").className).toBe("badge ok");
    await settle(150);
    expect(shown_row()).toBe(8); // review
    await settle(1200 - 151);
    expect(el("badge").hidden).toBe(false);
    await settle(1);
    expect(el("badge").hidden).toBe(true);
  });

  it("shows ! and the failed row when the capture fails", async () => {
    shell.answers.set("capture_clipboard", { error: "剪贴板是空的" });
    await start();
    press();
    release();
    await settle(150);
    expect(el("badge").textContent).toBe("!");
    expect(el("badge").className).toBe("badge bad");
    expect(shown_row()).toBe(5);
  });
});

describe("menu", () => {
  function open_menu(x: number, y: number) {
    const event = new MouseEvent("contextmenu", {
      bubbles: true,
      cancelable: true,
      clientX: x,
      clientY: y,
    });
    el("sprite").dispatchEvent(event);
    return event;
  }

  function viewport(width: number, height: number) {
    Object.defineProperty(window, "innerWidth", { value: width, configurable: true });
    Object.defineProperty(window, "innerHeight", { value: height, configurable: true });
  }

  // window width × height → the scale that fits the menu (148 × 120 here) both ways
  it.each([
    [96, 96, (96 - 6) / 148],
    [72, 72, (72 - 6) / 148],
    [128, 128, (128 - 6) / 148],
    [400, 96, (96 - 6) / 120],
  ])("in a %d × %d window opens scaled to fit, kept inside", async (width, height, scale) => {
    await start();
    viewport(width, height);
    const event = open_menu(width - 10, height - 20);
    expect(event.defaultPrevented).toBe(true);
    const menu = el("menu");
    expect(menu.hidden).toBe(false);
    expect(menu.style.transform).toBe(`scale(${scale})`);
    expect(menu.style.transformOrigin).toBe("top left");
    const left = parseFloat(menu.style.left);
    const top = parseFloat(menu.style.top);
    expect(left).toBeGreaterThanOrEqual(0);
    expect(top).toBeGreaterThanOrEqual(0);
    expect(left + 148 * scale).toBeLessThanOrEqual(width + 1e-9);
    expect(top + 120 * scale).toBeLessThanOrEqual(height + 1e-9);
  });

  it("stays at the pointer and unscaled where it fits", async () => {
    await start();
    viewport(400, 300);
    open_menu(10, 20);
    expect(el("menu").style.transform).toBe("scale(1)");
    expect(el("menu").style.left).toBe("10px");
    expect(el("menu").style.top).toBe("20px");
  });

  it("runs the chosen action and hides; a press on the sprite closes it", async () => {
    await start();
    open_menu(5, 5);
    el("menu-hide").click();
    expect(el("menu").hidden).toBe(true);
    open_menu(5, 5);
    press();
    expect(el("menu").hidden).toBe(true);
    release(); // the menu is closed again: the release captures
    await settle();
    expect(calls("hide_pet")).toHaveLength(1);
    expect(calls("capture_clipboard")).toHaveLength(1);
  });
});

describe("drops", () => {
  function drop(data: Record<string, string> | null) {
    const event = new Event("drop", { bubbles: true, cancelable: true });
    Object.defineProperty(event, "dataTransfer", {
      value: data && { getData: (type: string) => data[type] ?? "" },
    });
    el("sprite").dispatchEvent(event);
    return event;
  }

  it("captures the uri-list first, else the plain text, unchanged", async () => {
    await start();
    shell.answers.set("capture", { value: "item-2" });
    const links = "https://x.com/a\r\nhttps://x.com/b";
    expect(drop({ "text/uri-list": links, "text/plain": "other" }).defaultPrevented).toBe(true);
    drop({ "text/plain": "  see https://x.com/c  " });
    await settle();
    expect(calls("capture")).toEqual([{ text: links }, { text: "  see https://x.com/c  " }]);
    expect(el("badge").textContent).toBe("✓");
  });

  it("shows the failure badge for a drop without text, without a command", async () => {
    await start();
    drop(null);
    await settle();
    expect(calls("capture")).toEqual([]);
    expect(el("badge").textContent).toBe("!");
  });
});

describe("configuration", () => {
  it("applies the language, the sheet and click capture again on pet-config-changed", async () => {
    await start();
    expect(el("sprite").title).toBe("Tessary · 点击采集剪贴板，拖动可移动，右键打开菜单");
    expect(el("menu-capture").textContent).toBe("采集剪贴板");
    expect(el("sprite").style.backgroundImage).toContain("spritesheet");

    shell.answers.set("pet_config", {
      value: { clickCapture: false, spritesheet: "data:image/webp;base64,AAAA", english: true },
    });
    deliver("pet-config-changed");
    await settle();
    expect(el("sprite").title).toBe("Tessary · drag to move, right-click for options");
    expect(
      ["menu-capture", "menu-open", "menu-hide", "menu-quit"].map((id) => el(id).textContent),
    ).toEqual(["Capture clipboard", "Open Tessary", "Hide desktop pet", "Quit Tessary"]);
    expect(el("sprite").style.backgroundImage).toContain("data:image/webp;base64,AAAA");
    press();
    release();
    await settle();
    expect(calls("capture_clipboard")).toEqual([]);
  });

  it("keeps the earlier configuration when a reload fails", async () => {
    await start({ ...chinese, english: true });
    shell.answers.set("pet_config", { error: "boom" });
    deliver("pet-config-changed");
    await settle();
    expect(el("menu-quit").textContent).toBe("Quit Tessary");
  });
});
