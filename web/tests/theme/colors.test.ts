import { describe, expect, it } from "vitest";
import { contrast_text_color, mix_colors, parse_hex_color } from "../../main/theme/colors";

describe("parse_hex_color", () => {
  it.each([
    ["#000000", [0, 0, 0]],
    ["#FFC21A", [255, 194, 26]],
    ["#ffc21a", [255, 194, 26]],
    ["#0a0B0c", [10, 11, 12]],
  ])("%s", (text, channels) => {
    expect(parse_hex_color(text)).toEqual(channels);
  });
});

describe("mix_colors", () => {
  it.each([
    // t = 0 and 1 give the ends, always in lower case.
    ["#FFC21A", "#000000", 0, "#ffc21a"],
    ["#FFC21A", "#2563EB", 1, "#2563eb"],
    ["#ffc21a", "#000000", 0.1, "#e6af17"],
    // Halves round up, per channel.
    ["#ffffff", "#000000", 0.5, "#808080"],
    ["#000000", "#ffffff", 0.5, "#808080"],
    ["#010305", "#000000", 0.5, "#010203"],
    ["#1E1E1E", "#121212", 0.35, "#1a1a1a"],
    ["#FFFFFF", "#1B1A17", 0.12, "#e4e4e3"],
  ])("%s with %s at %s", (a, b, t, mixed) => {
    expect(mix_colors(a, b, t)).toBe(mixed);
  });
});

describe("contrast_text_color", () => {
  it.each([
    ["#ffc21a", "#1b1a17"],
    ["#2563eb", "#ffffff"],
    ["#aaaaaa", "#1b1a17"],
    ["#a9a9a9", "#ffffff"],
    ["#FFFFFF", "#1b1a17"],
    ["#000000", "#ffffff"],
    // The lowest channels are linearised without the power curve.
    ["#0a0a0a", "#ffffff"],
  ])("%s takes %s", (background, text) => {
    expect(contrast_text_color(background)).toBe(text);
  });
});
