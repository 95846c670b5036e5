// The built-in pet's sprite sheet: 8 columns and 9 rows of 192 × 192 frames, drawn by
// tools/pet_sheet and stored by the build as a lossless WebP.
/// <reference path="./webp.d.ts" />
import sheet from "./spritesheet.webp";

export const builtin_sheet_url: string = sheet;
