// Skins in the real program, through the page-side module: a pack made here is imported into the
// skins folder of the application data folder, listed after the built-in skins in the page's
// language, shows its artwork, and is deleted again.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Session, makeHome } from "./webdriver.mjs";

const here = dirname(fileURLToPath(import.meta.url));
let home;
let session;
let pack;
let picture;
let skins;

const colors = {
  windowBackground: "#F5F7FB", contentBackground: "#F5F7FB", sidebarStart: "#FFFFFF",
  sidebarEnd: "#FFFFFF", toolbarBackground: "#FFFFFF", cardBackground: "#F5F7FB",
  cardBorder: "#E2E8F2", primaryText: "#182033", secondaryText: "#6E7585", accent: "#2563EB",
  secondaryAccent: "#7C3AED", success: "#16A34A", danger: "#DC2626", warning: "#EA580C",
  info: "#2563EB", purple: "#7C3AED", teal: "#0F766E",
};

before(async () => {
  home = makeHome({ settings: { petEnabled: false, trayEnabled: false, hotkeyEnabled: false } });
  skins = join(home.dataHome, "com.tolvereen.tessary.desktop", "Skins");
  picture = join(home.home, "sidebar.png");
  execFileSync("rsvg-convert", ["--format", "png", "--output", picture, join(here, "../../web/images/ts-paper.svg")]);
  const manifest = {
    format: "tessary-skin", schemaVersion: 1, id: "ocean", name: "Ocean",
    localizedNames: { "zh-Hans": "海洋" }, description: "Blue water",
    appearance: "light", artwork: "sidebar.png", colors,
  };
  pack = join(home.home, "ocean.tsskin");
  execFileSync("python3", [
    "-c",
    "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n  z.writestr('ocean/manifest.json', sys.argv[2])\n  z.write(sys.argv[3], 'ocean/sidebar.png')\n",
    pack,
    JSON.stringify(manifest),
    picture,
  ]);
  session = await Session.open({ home });
});

after(async () => {
  if (session) await session.stop();
});

test("import_skin installs the pack, list_skins and skin_artwork show it", async () => {
  const dir = await session.invoke("skins_directory");
  assert.ok(dir.ok, dir.error);
  assert.equal(dir.value, skins);

  const imported = await session.invoke("import_skin", { path: pack, language: "zh-Hans" });
  assert.ok(imported.ok, imported.error);
  assert.deepEqual(imported.value, {
    id: "ocean", name: "海洋", description: "Blue water", appearance: "light", builtIn: false,
    palette: colors, hasArtwork: true,
  });
  assert.deepEqual(readdirSync(skins), ["ocean"]);

  const listed = await session.invoke("list_skins", { language: "en" });
  assert.ok(listed.ok, listed.error);
  assert.deepEqual(listed.value.map((s) => [s.id, s.name]), [
    ["tessary.classic", "Classic Slate"], ["tessary.midnight", "Midnight Honey"],
    ["tessary.paper", "Warm Paper"], ["ocean", "Ocean"],
  ]);
  assert.ok("darkPalette" in listed.value[0]);
  assert.ok(!("darkPalette" in listed.value[3]));

  const artwork = await session.invoke("skin_artwork", { id: "ocean" });
  assert.ok(artwork.ok, artwork.error);
  assert.equal(artwork.value, "data:image/png;base64," + readFileSync(picture).toString("base64"));
  assert.equal((await session.invoke("skin_artwork", { id: "tessary.paper" })).value, null);
});

test("a second import of the same skin is refused and leaves no work folder", async () => {
  const again = await session.invoke("import_skin", { path: pack, language: "en" });
  assert.equal(again.ok, false);
  assert.equal(again.error, "ID 为“ocean”的皮肤已经安装，请先删除再导入替代版本。");
  assert.deepEqual(readdirSync(skins), ["ocean"]);
});

test("delete_skin removes it; built-in skins cannot be deleted", async () => {
  const builtIn = await session.invoke("delete_skin", { id: "tessary.classic" });
  assert.equal(builtIn.error, "这个皮肤不能删除。");
  const deleted = await session.invoke("delete_skin", { id: "ocean" });
  assert.ok(deleted.ok, deleted.error);
  assert.equal(deleted.value, null);
  assert.equal(existsSync(join(skins, "ocean")), false);
  assert.equal((await session.invoke("list_skins", { language: "en" })).value.length, 3);
  const missing = await session.invoke("list_skins", {});
  assert.equal(missing.ok, false);
});
