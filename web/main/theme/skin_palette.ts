// A skin's palette on the root element: 26 inline custom properties, the skin attributes and the
// inline colour scheme.
import { contrast_text_color, mix_colors } from "./colors";
import type { SkinInfo, SkinPalette } from "./skin_info";
import { watch_system_scheme } from "./system_scheme";

/** The properties a skin sets, in the order they are set and removed. */
export const skin_properties = [
  "--bg",
  "--surface",
  "--surface-2",
  "--fill",
  "--fill-hover",
  "--line",
  "--text",
  "--text-2",
  "--text-3",
  "--brand",
  "--brand-hover",
  "--brand-strong",
  "--brand-soft",
  "--on-brand",
  "--danger",
  "--success",
  "--warning",
  "--info",
  "--secondary-accent",
  "--purple",
  "--teal",
  "--skin-sidebar-start",
  "--skin-sidebar-end",
  "--skin-toolbar",
  "--skin-window",
  "--skin-artwork",
] as const;

type SkinProperty = (typeof skin_properties)[number];

function skin_values(p: SkinPalette, artwork: string | null): Record<SkinProperty, string> {
  return {
    "--bg": p.contentBackground,
    "--surface": p.cardBackground,
    "--surface-2": mix_colors(p.cardBackground, p.contentBackground, 0.35),
    "--fill": mix_colors(p.cardBackground, p.contentBackground, 0.65),
    "--fill-hover": mix_colors(p.cardBackground, p.primaryText, 0.12),
    "--line": p.cardBorder,
    "--text": p.primaryText,
    "--text-2": p.secondaryText,
    "--text-3": mix_colors(p.secondaryText, p.contentBackground, 0.45),
    "--brand": p.accent,
    "--brand-hover": mix_colors(p.accent, "#000000", 0.1),
    "--brand-strong": p.accent,
    "--brand-soft": mix_colors(p.accent, p.contentBackground, 0.86),
    "--on-brand": contrast_text_color(p.accent),
    "--danger": p.danger,
    "--success": p.success,
    "--warning": p.warning,
    "--info": p.info,
    "--secondary-accent": p.secondaryAccent,
    "--purple": p.purple,
    "--teal": p.teal,
    "--skin-sidebar-start": p.sidebarStart,
    "--skin-sidebar-end": p.sidebarEnd,
    "--skin-toolbar": p.toolbarBackground,
    "--skin-window": p.windowBackground,
    "--skin-artwork": artwork ? `url("${artwork}")` : "none",
  };
}

/** Puts the skin's palette (its dark one when dark and it has one) and artwork on the root. */
export function apply_skin_palette(skin: SkinInfo, dark: boolean, artwork: string | null): void {
  const root = document.documentElement;
  const palette = dark && skin.darkPalette ? skin.darkPalette : skin.palette;
  const values = skin_values(palette, artwork);
  for (const property of skin_properties) root.style.setProperty(property, values[property]);
  root.dataset.skin = "on";
  root.dataset.skinArtwork = artwork ? "on" : "off";
  root.style.setProperty("color-scheme", dark ? "dark" : "light");
}

/** Takes any skin off the root and stops the system-scheme watcher; `data-theme` stays. */
export function clear_skin_palette(): void {
  const root = document.documentElement;
  for (const property of skin_properties) root.style.removeProperty(property);
  root.style.removeProperty("color-scheme");
  delete root.dataset.skin;
  delete root.dataset.skinArtwork;
  watch_system_scheme(false);
}
