import { resolve } from "node:path";
import { defineConfig } from "vitest/config";

const here = import.meta.dirname;

// The shell's page-side modules are chunks of their own, shared by both pages.
const sharedChunks: Record<string, string> = {
  [resolve(here, "shared/event.ts")]: "event",
  [resolve(here, "shared/window.ts")]: "window",
};

export default defineConfig({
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
    include: ["tests/**/*.test.ts"],
    exclude: ["node_modules/**", "dist/**"],
  },
});
