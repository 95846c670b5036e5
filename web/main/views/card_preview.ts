// Which media a card shows and which badges go over it.
import type { Asset, Item } from "../api/library_types";

export interface CardPreview {
  asset: Asset;
  /** "实况" when any asset is a live photo, "视频" when the preview is a video. */
  badge: "live" | "video" | null;
  /** The number of assets when there is more than one. */
  count: number | null;
}

/** The first asset that is not a video; the first video when all are; null without assets. */
export function card_preview(item: Pick<Item, "assets">): CardPreview | null {
  const assets = item.assets;
  const asset = assets.find((one) => one.kind !== "video") ?? assets[0];
  if (!asset) return null;
  const badge = assets.some((one) => one.kind === "live")
    ? "live"
    : asset.kind === "video"
      ? "video"
      : null;
  return { asset, badge, count: assets.length > 1 ? assets.length : null };
}
