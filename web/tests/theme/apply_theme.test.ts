import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../fake-shell";
import {
  classic_dark,
  classic_light,
  install_system_scheme,
  midnight_palette,
  skins,
} from "./skins";
import * as language from "../../main/i18n/language";
import * as apply_theme from "../../main/theme/apply_theme";
import * as skin_list from "../../main/theme/skin_list";
import * as skin_palette from "../../main/theme/skin_palette";
import { watch_system_scheme } from "../../main/theme/system_scheme";

// The modules are loaded once, with the file; each test starts them as a page load would: caches
// empty, no watcher on the system's scheme, the page in Chinese.
const theme = { ...apply_theme, ...skin_list, ...skin_palette };

const root = document.documentElement;
let shell: ReturnType<typeof installFakeShell>;
let scheme: ReturnType<typeof install_system_scheme>;

const prop = (name: string) => root.style.getPropertyValue(name);
const commands = (cmd: string) => shell.calls.filter((call) => call.cmd === cmd);
const window_themes = () => commands("plugin:window|set_theme").map((call) => call.args.theme);

beforeEach(() => {
  watch_system_scheme(false);
  theme.drop_skin_caches();
  root.removeAttribute("style");
  for (const name of ["data-theme", "data-skin", "data-skin-artwork"]) root.removeAttribute(name);
  scheme = install_system_scheme(false);
  shell = installFakeShell();
  shell.answers.set("list_skins", { value: skins });
  language.set_ui_language("zh-Hans");
});

describe("without a skin", () => {
  it("sets the appearance on the root and the window, and takes an earlier skin off", async () => {
    await theme.apply_theme("tessary.midnight", "system");
    expect(root.dataset.skin).toBe("on");

    await theme.apply_theme("", "dark");
    expect(root.dataset.theme).toBe("dark");
    expect(root.dataset.skin).toBeUndefined();
    expect(root.dataset.skinArtwork).toBeUndefined();
    expect(root.getAttribute("style") ?? "").toBe("");

    await theme.apply_theme_settings("system");
    expect(root.dataset.theme).toBe("system");
    expect(window_themes().slice(-2)).toEqual(["dark", null]);
  });

  it.each([
    ["a skin list that fails", { error: "Command list_skins not found" }],
    ["a skin id the list does not hold", { value: skins.slice(0, 1) }],
  ])("shows %s as no skin under the user's appearance", async (_case, answer) => {
    shell.answers.set("list_skins", answer);
    await theme.apply_theme("tessary.midnight", "light");
    expect(root.dataset.theme).toBe("light");
    expect(root.dataset.skin).toBeUndefined();
    expect(prop("--bg")).toBe("");
    expect(window_themes()).toEqual(["light"]);
  });
});

describe("with a skin", () => {
  it("lets a skin fixed to dark win over a light setting, with the page's artwork", async () => {
    await theme.apply_theme("tessary.midnight", "light");
    expect(root.dataset.theme).toBe("dark");
    expect(root.dataset.skin).toBe("on");
    expect(root.dataset.skinArtwork).toBe("on");
    expect(prop("color-scheme")).toBe("dark");
    expect(window_themes()).toEqual(["dark"]);
    expect(prop("--bg")).toBe(midnight_palette.contentBackground);
    expect(prop("--surface-2")).toBe("#212121");
    expect(prop("--brand-hover")).toBe("#e6af17");
    expect(prop("--on-brand")).toBe("#1b1a17");
    expect(prop("--skin-artwork")).toMatch(/^url\(".*ts-midnight.*\.png"\)$/);
    expect(commands("skin_artwork")).toEqual([]);
    expect(commands("list_skins").map((call) => call.args)).toEqual([{ language: "zh-Hans" }]);
  });

  it("follows a dark system with the dark palette, and the light one when it turns", async () => {
    scheme.dark = true;
    await theme.apply_theme("tessary.classic", "system");
    expect(root.dataset.theme).toBe("system");
    expect(prop("--bg")).toBe(classic_dark.contentBackground);
    expect(prop("--on-brand")).toBe("#1b1a17");
    expect(prop("color-scheme")).toBe("dark");
    expect(root.dataset.skinArtwork).toBe("off");
    expect(prop("--skin-artwork")).toBe("none");
    expect(scheme.listeners.size).toBe(1);

    scheme.set_dark(false);
    await vi.waitFor(() => expect(prop("--bg")).toBe(classic_light.contentBackground));
    expect(prop("color-scheme")).toBe("light");
    expect(prop("--on-brand")).toBe("#ffffff");
    expect(scheme.listeners.size).toBe(1);

    // Leaving the skin stops the watcher.
    await theme.apply_theme("", "system");
    expect(scheme.listeners.size).toBe(0);
  });

  it("keeps the light palette under a forced light appearance, without a watcher", async () => {
    scheme.dark = true;
    await theme.apply_theme("tessary.classic", "light");
    expect(prop("--bg")).toBe(classic_light.contentBackground);
    expect(prop("color-scheme")).toBe("light");
    expect(scheme.listeners.size).toBe(0);
  });

  it("ends in the later skin when the earlier call waits longer for its artwork", async () => {
    let release_ink!: () => void;
    const ink_artwork = new Promise<void>((resolve) => (release_ink = resolve));
    const post = shell.postMessage.getMockImplementation()!;
    shell.postMessage.mockImplementation(async (message) => {
      if (message.cmd === "skin_artwork" && message.args.id === "ink") {
        shell.calls.push(message);
        await ink_artwork;
        return JSON.stringify("data:image/png;base64,aW5r");
      }
      return post(message);
    });
    shell.answers.set("skin_artwork", { value: "data:image/png;base64,bW9zcw==" });

    const first = theme.apply_theme("ink", "light");
    await vi.waitFor(() => expect(commands("skin_artwork")).toHaveLength(1));
    await theme.apply_theme("moss", "light");
    release_ink();
    await first;

    expect(prop("--bg")).toBe("#203010");
    expect(prop("--skin-artwork")).toBe('url("data:image/png;base64,bW9zcw==")');
    expect(root.dataset.skinArtwork).toBe("on");
  });
});

describe("caches", () => {
  it("asks for the skin list again in a new language and after a pack change", async () => {
    await theme.apply_theme("tessary.paper", "system");
    await theme.apply_theme("tessary.paper", "system");
    language.set_ui_language("en");
    await theme.apply_theme("tessary.paper", "system");
    expect(theme.skin_list_language()).toBe("en");

    shell.answers.set("delete_skin", { value: null });
    await theme.delete_skin_pack("ink");
    await theme.apply_theme("tessary.paper", "system");

    expect(commands("list_skins").map((call) => call.args.language)).toEqual([
      "zh-Hans",
      "en",
      "en",
    ]);
  });

  it("remembers missing artwork until a skin pack is imported", async () => {
    shell.answers.set("skin_artwork", { error: "找不到 APPDATA" });
    await theme.apply_theme("ink", "light");
    await theme.apply_theme("ink", "dark");
    expect(root.dataset.skinArtwork).toBe("off");
    expect(prop("--skin-artwork")).toBe("none");
    expect(commands("skin_artwork")).toHaveLength(1);

    shell.answers.set("import_skin", { value: skins[3] });
    expect(await theme.import_skin_pack("/tmp/ink.tsskin")).toEqual(skins[3]);
    shell.answers.set("skin_artwork", { value: "data:image/png;base64,aW5r" });
    await theme.apply_theme("ink", "light");
    expect(commands("skin_artwork")).toHaveLength(2);
    expect(root.dataset.skinArtwork).toBe("on");
    expect(commands("import_skin")[0].args).toEqual({
      path: "/tmp/ink.tsskin",
      language: "zh-Hans",
    });
  });

  it("keeps the caches when a skin pack operation fails, and passes its error on", async () => {
    await theme.list_skins_cached();
    shell.answers.set("delete_skin", { error: "这个皮肤不能删除。" });
    await expect(theme.delete_skin_pack("tessary.paper")).rejects.toBe("这个皮肤不能删除。");
    await theme.list_skins_cached();
    expect(commands("list_skins")).toHaveLength(1);
    await theme.list_skins_cached(true);
    expect(commands("list_skins")).toHaveLength(2);
  });
});

describe("clear_skin_palette", () => {
  it("changes nothing on an unskinned root and leaves data-theme alone", async () => {
    await theme.apply_theme("", "light");
    theme.clear_skin_palette();
    expect(root.dataset.theme).toBe("light");
    expect(root.getAttribute("style") ?? "").toBe("");
    expect(root.dataset.skin).toBeUndefined();
  });
});
