// The app icons the user can choose, in grid order, with their pictures (160 × 160).
/// <reference path="../../../images/png.d.ts" />
import crest from "../../../images/app-icon-crest.png";
import cubo from "../../../images/app-icon-cubo.png";
import dusk from "../../../images/app-icon-dusk.png";
import gleam from "../../../images/app-icon-gleam.png";
import night from "../../../images/app-icon-night.png";
import rainbow from "../../../images/app-icon-rainbow.png";
import tessary from "../../../images/app-icon-tessary.png";

export interface AppIconChoice {
  /** The appIcon setting; empty for the product icon. */
  value: string;
  /** Shown as is. */
  label: string;
  image: string;
}

export const app_icon_choices: readonly AppIconChoice[] = [
  { value: "", label: "Tessary", image: tessary },
  { value: "Cubo", label: "Cubo", image: cubo },
  { value: "Night", label: "Night", image: night },
  { value: "Rainbow", label: "Rainbow", image: rainbow },
  { value: "Dusk", label: "Dusk", image: dusk },
  { value: "Crest", label: "Crest", image: crest },
  { value: "Gleam", label: "Gleam", image: gleam },
];
