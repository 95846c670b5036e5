// Skin fixtures as the back end lists them, and a stand-in for the system's colour-scheme query.
import { vi } from "vitest";
import type { SkinInfo, SkinPalette } from "../../main/theme/skin_info";

export const classic_light: SkinPalette = {
  windowBackground: "#EEF1F4",
  contentBackground: "#F5F7FA",
  sidebarStart: "#E8ECF1",
  sidebarEnd: "#DDE3EA",
  toolbarBackground: "#F0F3F6",
  cardBackground: "#FFFFFF",
  cardBorder: "#D9DEE5",
  primaryText: "#1F2933",
  secondaryText: "#5F6B7A",
  accent: "#2563EB",
  secondaryAccent: "#0EA5E9",
  success: "#16A34A",
  danger: "#DC2626",
  warning: "#D97706",
  info: "#0284C7",
  purple: "#7C3AED",
  teal: "#0D9488",
};

export const classic_dark: SkinPalette = {
  ...classic_light,
  windowBackground: "#0F1419",
  contentBackground: "#151B22",
  cardBackground: "#1C232B",
  primaryText: "#E6EDF3",
  accent: "#93C5FD",
};

export const midnight_palette: SkinPalette = {
  ...classic_light,
  windowBackground: "#121212",
  contentBackground: "#1A1A1A",
  sidebarStart: "#1E1E1E",
  sidebarEnd: "#141414",
  cardBackground: "#242424",
  primaryText: "#F5F1E6",
  accent: "#FFC21A",
};

function skin(id: string, fields: Partial<SkinInfo>): SkinInfo {
  return {
    id,
    name: id,
    description: "",
    appearance: "",
    builtIn: false,
    palette: classic_light,
    hasArtwork: false,
    ...fields,
  };
}

export const skins: SkinInfo[] = [
  skin("tessary.classic", { builtIn: true, darkPalette: classic_dark }),
  skin("tessary.midnight", {
    builtIn: true,
    appearance: "dark",
    palette: midnight_palette,
    hasArtwork: true,
  }),
  skin("tessary.paper", { builtIn: true, appearance: "light", hasArtwork: true }),
  skin("ink", { palette: { ...classic_light, contentBackground: "#101820" }, hasArtwork: true }),
  skin("moss", { palette: { ...classic_light, contentBackground: "#203010" }, hasArtwork: true }),
];

/** Replaces window.matchMedia; `set_dark` changes the answer and tells the listeners. */
export function install_system_scheme(dark: boolean) {
  const listeners = new Set<() => void>();
  const state = {
    dark,
    listeners,
    set_dark(value: boolean) {
      state.dark = value;
      for (const listener of [...listeners]) listener();
    },
  };
  const query = {
    media: "(prefers-color-scheme: dark)",
    get matches() {
      return state.dark;
    },
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
  };
  window.matchMedia = vi.fn(() => query) as unknown as typeof window.matchMedia;
  return state;
}
