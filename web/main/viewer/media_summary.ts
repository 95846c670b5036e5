// The count of an item's media by kind, as the details list shows it.
import type { Asset } from "../api/library_types";
import { translate_text } from "../i18n/translate";

const kinds: readonly [Asset["kind"], string][] = [
  ["image", "{n} 张图片"],
  ["live", "{n} 张实况"],
  ["video", "{n} 个视频"],
];

/** Such as "2 张图片 · 1 个视频"; empty when the item has no media. */
export function media_summary(assets: readonly Asset[]): string {
  return kinds
    .map(([kind, text]) => [assets.filter((asset) => asset.kind === kind).length, text] as const)
    .filter(([n]) => n > 0)
    .map(([n, text]) => translate_text(text, { n }))
    .join(" · ");
}
