// The sidebar artwork of a skin: the page's own images for the built-in skins that have one, the
// pack's image (a data URL, asked once per skin) for an installed skin.
import { ts_midnight_url, ts_paper_url } from "../../images/page_images";
import { invoke } from "../../shared/event";
import type { SkinInfo } from "./skin_info";

const built_in_artwork: Record<string, string> = {
  "tessary.midnight": ts_midnight_url,
  "tessary.paper": ts_paper_url,
};

// Skin id to artwork URL; null remembers a skin without artwork or a failed request.
const artwork_cache = new Map<string, string | null>();

export function drop_artwork_cache(): void {
  artwork_cache.clear();
}

/** The artwork URL of a skin, or null when it has none. */
export async function skin_artwork_url(skin: SkinInfo): Promise<string | null> {
  const own = built_in_artwork[skin.id];
  if (own) return own;
  if (!skin.hasArtwork) return null;
  if (artwork_cache.has(skin.id)) return artwork_cache.get(skin.id) ?? null;
  let url: string | null;
  try {
    url = (await invoke<string | null>("skin_artwork", { id: skin.id })) ?? null;
  } catch {
    url = null;
  }
  artwork_cache.set(skin.id, url);
  return url;
}
