// The colour that marks each platform, keyed by an item's sourceName.

export const source_colors: Readonly<Record<string, string>> = {
  小红书: "#FF2442",
  微信公众号: "#07C160",
  微博: "#F5A623",
  X: "#5C5A55",
  Instagram: "#D6249F",
  抖音: "#161823",
  哔哩哔哩: "#FB7299",
  YouTube: "#FF0000",
};

const other_source_color = "#8A867D";

export function source_color(sourceName: string): string {
  return Object.hasOwn(source_colors, sourceName) ? source_colors[sourceName] : other_source_color;
}
