// The built-in pet's picture in the pet picker (384 × 384).
/// <reference path="../../../images/png.d.ts" />
import transparent_bee from "../../../images/transparent-bee.png";

export const pet_thumbnail_url: string = transparent_bee;
