// Small helpers for screenshot scripts that drive the real program through WebDriver
// (tests/e2e/webdriver.mjs): scripts in the page, clicks, pointer moves and PNG captures.
import { writeFileSync } from "node:fs";
import { waitFor } from "../../tests/e2e/webdriver.mjs";

export function pageHelpers(session) {
  const value = async (body, ...args) => {
    const r = await session.run(body, ...args);
    if (!r.ok) throw new Error(r.error);
    return r.value;
  };

  const find = async (using, selector) =>
    Object.values(await session.cmd("POST", "/element", { using, value: selector }))[0];

  const click = async (css) => {
    await session.cmd("POST", `/element/${await find("css selector", css)}/click`, {});
  };

  // A button by its visible label inside an element of the given class.
  const clickButton = async (container, label) => {
    const xpath = `//*[contains(concat(" ", @class, " "), " ${container} ")]//button[normalize-space(.)="${label}"]`;
    await session.cmd("POST", `/element/${await find("xpath", xpath)}/click`, {});
  };

  const pointerTo = async (x, y) => {
    await session.cmd("POST", "/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [{ type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y) }],
        },
      ],
    });
  };

  const pointerOver = async (css) => {
    const [x, y] = await value(
      `const r = document.querySelector(args[0]).getBoundingClientRect();
       return [r.left + r.width / 2, r.top + r.height / 2];`,
      css,
    );
    await pointerTo(x, y);
  };

  // Waits until every image under `css` has loaded and been decoded, then for two frames.
  const settled = (css) =>
    waitFor(
      () =>
        value(
          `const images = [...document.querySelectorAll(args[0] + " img")];
           if (!images.every((img) => img.complete)) return false;
           await Promise.all(images.map((img) => img.decode().catch(() => undefined)));
           await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
           return true;`,
          css,
        ),
      { what: `the images of ${css}` },
    );

  // WebKitGTK without compositing answers a screenshot only after its next drawing: a one-pixel
  // mark in the corner, changed every frame and all but transparent, keeps it drawing meanwhile.
  const screenshot = async (file) => {
    await value(
      `const mark = document.createElement("div");
       mark.id = "screenshot-tick";
       mark.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;z-index:2147483647;pointer-events:none";
       document.body.append(mark);
       let n = 0;
       const tick = () => {
         if (!mark.isConnected) return;
         mark.style.background = n++ % 2 ? "rgba(0,0,0,0.004)" : "rgba(0,0,0,0.008)";
         requestAnimationFrame(tick);
       };
       tick();
       return true;`,
    );
    try {
      const png = await session.cmd("GET", "/screenshot");
      writeFileSync(file, Buffer.from(png, "base64"));
    } finally {
      await value(`document.getElementById("screenshot-tick")?.remove(); return true;`);
    }
  };

  const setWindow = async (width, height) => {
    await session.cmd("POST", "/window/rect", { width, height });
    await waitFor(() => value(`return innerWidth === args[0] && innerHeight === args[1];`, width, height), {
      what: `a ${width}×${height} viewport`,
    });
  };

  return { value, find, click, clickButton, pointerTo, pointerOver, settled, screenshot, setWindow };
}
