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
  function open_menu() {
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    el("sprite").dispatchEvent(event);
    return event;
  }

  // The labels the desktop's menu was asked to show, one list per opening.
  const menus_asked = () =>
    calls("choose_from_pet_menu").map((args) =>
      (args.entries as { action: string; label: string }[]).map((e) => `${e.action}:${e.label}`),
    );

  it("asks for the desktop's menu with the four entries in the interface's language", async () => {
    await start();
    expect(open_menu().defaultPrevented).toBe(true);
    await settle();
    shell.answers.set("pet_config", { value: { ...chinese, english: true } });
    deliver("pet-config-changed");
    await settle();
    open_menu();
    await settle();
    expect(menus_asked()).toEqual([
      ["capture:采集剪贴板", "open:打开 Tessary", "hide:隐藏桌面宠物", "quit:退出 Tessary"],
      ["capture:Capture clipboard", "open:Open Tessary", "hide:Hide desktop pet", "quit:Quit Tessary"],
    ]);
  });

  // the menu's answer → the commands the page then sends
  it.each([
    ["capture", { capture_clipboard: 1, show_main_window: 0, hide_pet: 0, quit_app: 0 }],
    ["open", { capture_clipboard: 0, show_main_window: 1, hide_pet: 0, quit_app: 0 }],
    ["hide", { capture_clipboard: 0, show_main_window: 0, hide_pet: 1, quit_app: 0 }],
    ["quit", { capture_clipboard: 0, show_main_window: 0, hide_pet: 0, quit_app: 1 }],
    [null, { capture_clipboard: 0, show_main_window: 0, hide_pet: 0, quit_app: 0 }],
    ["other", { capture_clipboard: 0, show_main_window: 0, hide_pet: 0, quit_app: 0 }],
  ])("runs the action the menu answers (%s)", async (answer, sent) => {
    await start();
    shell.answers.set("choose_from_pet_menu", { value: answer });
    open_menu();
    await settle();
    const counts = Object.fromEntries(Object.keys(sent).map((cmd) => [cmd, calls(cmd).length]));
    expect(counts).toEqual(sent);
    if (answer === "capture") expect(el("badge").textContent).toBe("✓");
  });

  it("asks once while the menu is open, and a release then captures nothing", async () => {
    await start();
    let close: (answer: string | null) => void = () => {};
    shell.postMessage.mockImplementation(async (message) => {
      shell.calls.push(message);
      if (message.cmd === "choose_from_pet_menu") {
        return new Promise<string>((resolve) => (close = (a) => resolve(JSON.stringify(a))));
      }
      return JSON.stringify(message.cmd === "pet_config" ? chinese : null);
    });
    open_menu();
    open_menu();
    press();
    release();
    await settle();
    expect(calls("choose_from_pet_menu")).toHaveLength(1);
    expect(calls("capture_clipboard")).toEqual([]);
    close(null);
    await settle();
    press();
    release(); // the menu is closed again: the release captures
    await settle();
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
    expect(el("sprite").style.backgroundImage).toContain("spritesheet");

    shell.answers.set("pet_config", {
      value: { clickCapture: false, spritesheet: "data:image/webp;base64,AAAA", english: true },
    });
    deliver("pet-config-changed");
    await settle();
    expect(el("sprite").title).toBe("Tessary · drag to move, right-click for options");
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
    expect(el("sprite").title).toBe(
      "Tessary · click to capture the clipboard, drag to move, right-click for options",
    );
  });
});
