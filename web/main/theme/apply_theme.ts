// Applying the appearance and skin of the settings to the page and its window. Every call
// supersedes the ones before it: only the latest touches the root after its first wait.
import { clear_skin_palette, apply_skin_palette } from "./skin_palette";
import type { Appearance, SkinInfo } from "./skin_info";
import { skin_artwork_url } from "./skin_artwork";
import { list_skins_cached } from "./skin_list";
import { on_system_scheme_change, system_prefers_dark, watch_system_scheme } from "./system_scheme";
import { set_window_theme } from "./window_theme";

let generation = 0;
let last_inputs: { skinId: string; appearance: Appearance } = { skinId: "", appearance: "system" };

async function show_unskinned(appearance: Appearance): Promise<void> {
  clear_skin_palette();
  document.documentElement.dataset.theme = appearance;
  await set_window_theme(appearance);
}

async function find_skin(skinId: string): Promise<SkinInfo | undefined> {
  try {
    return (await list_skins_cached()).find((skin) => skin.id === skinId);
  } catch {
    return undefined;
  }
}

/** Shows the skin (empty for none) under the appearance ("system", "light" or "dark"). */
export async function apply_theme(skinId: string, appearance: Appearance): Promise<void> {
  const call = ++generation;
  last_inputs = { skinId, appearance };
  if (!skinId) return show_unskinned(appearance);

  const skin = await find_skin(skinId);
  if (call !== generation) return;
  if (!skin) return show_unskinned(appearance);

  // A skin fixed to light or dark wins over the user's choice.
  const effective = skin.appearance || appearance;
  document.documentElement.dataset.theme = effective;
  await set_window_theme(effective);
  if (call !== generation) return;

  const dark = effective === "dark" || (effective === "system" && system_prefers_dark());
  const artwork = await skin_artwork_url(skin);
  if (call !== generation) return;
  apply_skin_palette(skin, dark, artwork);
  watch_system_scheme(effective === "system" && skin.darkPalette !== undefined);
}

/** The settings' form of `apply_theme`. */
export function apply_theme_settings(appearance: Appearance, skinId = ""): Promise<void> {
  return apply_theme(skinId, appearance);
}

/** Applies the latest inputs again, after the system's colour scheme changed. */
export function reapply_theme(): Promise<void> {
  return apply_theme(last_inputs.skinId, last_inputs.appearance);
}

on_system_scheme_change(() => void reapply_theme());
