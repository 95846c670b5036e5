// The page's cache of the skin list, and the skin-pack operations that invalidate it.
import { invoke } from "../../shared/event";
import { is_english } from "../i18n/language";
import { drop_artwork_cache } from "./skin_artwork";
import type { SkinInfo } from "./skin_info";

let cached: { language: string; skins: SkinInfo[] } | null = null;

/** The language the skin list is asked in: "en" for an English page, else "zh-Hans". */
export function skin_list_language(): string {
  return is_english() ? "en" : "zh-Hans";
}

/** The skin list, from the cache unless forced or cached in another language. */
export async function list_skins_cached(force = false): Promise<SkinInfo[]> {
  const language = skin_list_language();
  if (cached && !force && cached.language === language) return cached.skins;
  const skins = await invoke<SkinInfo[]>("list_skins", { language });
  cached = { language, skins };
  return skins;
}

/** Forgets the skin list and every skin's artwork. */
export function drop_skin_caches(): void {
  cached = null;
  drop_artwork_cache();
}

/** Installs the skin pack at path; resolves with the new skin. */
export async function import_skin_pack(path: string): Promise<SkinInfo> {
  const skin = await invoke<SkinInfo>("import_skin", { path, language: skin_list_language() });
  drop_skin_caches();
  return skin;
}

/** Removes an installed skin. */
export async function delete_skin_pack(id: string): Promise<void> {
  await invoke("delete_skin", { id });
  drop_skin_caches();
}
