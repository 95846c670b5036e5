// Colour arithmetic for skin palettes: colours are "#" and six hexadecimal digits.

export type Rgb = [number, number, number];

/** The red, green and blue channels (0-255) of "#rrggbb", either case. */
export function parse_hex_color(text: string): Rgb {
  const value = Number.parseInt(text.slice(1), 16);
  return [(value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff];
}

function hex_pair(channel: number): string {
  return channel.toString(16).padStart(2, "0");
}

/** The colour between a and b with weight t on b (0 gives a, 1 gives b), in lower case. */
export function mix_colors(a: string, b: string, t: number): string {
  const x = parse_hex_color(a);
  const y = parse_hex_color(b);
  // Halves round up; the small epsilon keeps sums such as 127.49999999 from losing them.
  const mixed = x.map((channel, i) => Math.floor(channel * (1 - t) + y[i] * t + 0.5 + 1e-9));
  return "#" + mixed.map(hex_pair).join("");
}

function linear(channel: number): number {
  const c = channel / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

/** The text colour that reads on the given background: dark on light ones, white otherwise. */
export function contrast_text_color(color: string): string {
  const [r, g, b] = parse_hex_color(color);
  const luminance = 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  return luminance > 0.4 ? "#1b1a17" : "#ffffff";
}
