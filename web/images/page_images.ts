// The images that ship with the page. Each is drawn as SVG beside this file and rasterised to PNG
// by the build (see the page-image rule of vite.config.ts); the imports give their URLs.
/// <reference path="./png.d.ts" />
import logo from "./logo.png";
import ts_midnight from "./ts-midnight.png";
import ts_paper from "./ts-paper.png";

/** The brand logo (256 × 256): the sidebar brand and the about section. */
export const logo_url: string = logo;
/** Sidebar artwork of the built-in skin "tessary.midnight" (512 × 768). */
export const ts_midnight_url: string = ts_midnight;
/** Sidebar artwork of the built-in skin "tessary.paper" (512 × 768). */
export const ts_paper_url: string = ts_paper;
