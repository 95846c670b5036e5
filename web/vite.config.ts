import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, renameSync, rmSync, statSync } from "node:fs";
import { basename, dirname, join, resolve } from "node:path";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

const here = import.meta.dirname;

// The page images are SVG drawings in images/ that the scripts import as PNG, and the built-in
// pet's sprite sheet, which tools/pet_sheet draws and the scripts import as a lossless WebP. The
// CMake build makes them (rsvg-convert, cwebp) in the folder it names in TESSARY_PAGE_IMAGES; a
// page build or test run on its own makes them here, into node_modules/.tessary-images, when stale.
const petSheetScript = resolve(here, "../tools/pet_sheet/pet_sheet.py");

function pageImages(): Plugin {
  const sources = resolve(here, "images");
  const given = process.env.TESSARY_PAGE_IMAGES;
  const folder = given ? resolve(given) : resolve(here, "node_modules/.tessary-images");
  const rasterise = (svg: string, png: string) => {
    if (existsSync(png) && statSync(png).mtimeMs >= statSync(svg).mtimeMs) return;
    mkdirSync(folder, { recursive: true });
    const partial = `${png}.${process.pid}.tmp`;
    execFileSync("rsvg-convert", ["--format", "png", "--output", partial, svg]);
    renameSync(partial, png);
  };
  const drawPetSheet = (webp: string) => {
    if (existsSync(webp) && statSync(webp).mtimeMs >= statSync(petSheetScript).mtimeMs) return;
    mkdirSync(folder, { recursive: true });
    const partial = `${webp}.${process.pid}`;
    execFileSync("python3", [petSheetScript, `${partial}.svg`]);
    execFileSync("rsvg-convert", ["--format", "png", "--output", `${partial}.png`, `${partial}.svg`]);
    execFileSync("cwebp", ["-quiet", "-lossless", "-exact", `${partial}.png`, "-o", `${partial}.webp`]);
    renameSync(`${partial}.webp`, webp);
    rmSync(`${partial}.svg`);
    rmSync(`${partial}.png`);
  };
  return {
    name: "tessary-page-images",
    enforce: "pre",
    resolveId(source, importer) {
      if (importer && source.endsWith("/spritesheet.webp")) {
        if (dirname(resolve(dirname(importer), source)) !== sources) return null;
        const webp = join(folder, "spritesheet.webp");
        if (!given) drawPetSheet(webp);
        return webp;
      }
      if (!importer || !source.endsWith(".png")) return null;
      const wanted = resolve(dirname(importer), source);
      if (dirname(wanted) !== sources || existsSync(wanted)) return null;
      const svg = wanted.slice(0, -".png".length) + ".svg";
      if (!existsSync(svg)) return null;
      const png = join(folder, basename(wanted));
      if (!given) rasterise(svg, png);
      return png;
    },
  };
}

// The shell's page-side modules are chunks of their own, shared by both pages; so is the
// dictionary, which the end-to-end tests also import by name to read back-end texts as a page does.
const sharedChunks: Record<string, string> = {
  [resolve(here, "shared/event.ts")]: "event",
  [resolve(here, "shared/font_lists.ts")]: "event",
  [resolve(here, "shared/window.ts")]: "window",
  [resolve(here, "main/i18n/dictionary.ts")]: "i18n",
  [resolve(here, "main/i18n/language.ts")]: "i18n",
  [resolve(here, "main/i18n/translate.ts")]: "i18n",
};

export default defineConfig({
  plugins: [pageImages()],
  esbuild: { jsx: "automatic" },
  server: { port: 1420, strictPort: true },
  build: {
    target: "es2022",
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: {
        main: resolve(here, "index.html"),
        pet: resolve(here, "pet.html"),
      },
      output: {
        manualChunks: (id) => sharedChunks[id],
        // The page-side modules keep their export names, so that any page (and the end-to-end
        // tests) can import them by name.
        minifyInternalExports: false,
      },
    },
  },
  test: {
    environment: "happy-dom",
    include: ["tests/**/*.test.{ts,tsx}"],
    exclude: ["node_modules/**", "dist/**"],
    // The suites run beside the rest of the test command on a loaded machine: a test that takes
    // long then is slow, not wrong; one that hangs still fails.
    testTimeout: 30000,
  },
});
