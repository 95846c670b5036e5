import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import { expect, it } from "vitest";
import { Icon, icon_table, type IconName } from "../../main/icons";
import "./render_hook";

function draw(props: { name: IconName; size?: number; className?: string; fill?: string }) {
  const host = document.createElement("div");
  const root = createRoot(host);
  act(() => root.render(createElement(Icon, props)));
  const svg = host.querySelector("svg")!;
  act(() => root.unmount());
  return svg;
}

it("binds 52 names to 51 glyphs, refresh and sync sharing one", () => {
  expect(Object.keys(icon_table)).toHaveLength(52);
  expect(new Set(Object.values(icon_table)).size).toBe(51);
  expect(icon_table.sync).toBe(icon_table.refresh);
});

it.each([
  [{ name: "star" as const }, "18", "none", null],
  [
    { name: "star" as const, size: 12, fill: "currentColor", className: "fav" },
    "12",
    "currentColor",
    "fav",
  ],
])("draws %j", (props, size, fill, className) => {
  const svg = draw(props);
  expect(svg.getAttribute("width")).toBe(size);
  expect(svg.getAttribute("height")).toBe(size);
  expect(svg.getAttribute("viewBox")).toBe("0 0 24 24");
  expect(svg.getAttribute("stroke-width")).toBe("1.75");
  expect(svg.getAttribute("stroke")).toBe("currentColor");
  expect(svg.getAttribute("stroke-linecap")).toBe("round");
  expect(svg.getAttribute("stroke-linejoin")).toBe("round");
  expect(svg.getAttribute("fill")).toBe(fill);
  expect(svg.getAttribute("aria-hidden")).toBe("true");
  if (className) expect(svg.classList.contains(className)).toBe(true);
});
