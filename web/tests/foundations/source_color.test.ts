import { expect, it } from "vitest";
import { source_color } from "../../main/lib/source_color";

it.each([
  ["X", "#5C5A55"],
  ["YouTube", "#FF0000"],
  ["小红书", "#FF2442"],
  ["文字", "#8A867D"],
  ["example.com", "#8A867D"],
  ["toString", "#8A867D"],
])("source_color(%s) is %s", (name, color) => {
  expect(source_color(name)).toBe(color);
});
