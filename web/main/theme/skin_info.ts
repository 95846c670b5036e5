// A skin as the back end lists it.

/** The 17 colours of a skin, each "#" and six hexadecimal digits. */
export interface SkinPalette {
  windowBackground: string;
  contentBackground: string;
  sidebarStart: string;
  sidebarEnd: string;
  toolbarBackground: string;
  cardBackground: string;
  cardBorder: string;
  primaryText: string;
  secondaryText: string;
  accent: string;
  secondaryAccent: string;
  success: string;
  danger: string;
  warning: string;
  info: string;
  purple: string;
  teal: string;
}

export interface SkinInfo {
  id: string;
  name: string;
  description: string;
  /** "light" or "dark" fixes the appearance; empty follows the user's setting. */
  appearance: string;
  builtIn: boolean;
  palette: SkinPalette;
  darkPalette?: SkinPalette;
  hasArtwork: boolean;
}

/** The appearance setting: "system", "light" or "dark". */
export type Appearance = string;
