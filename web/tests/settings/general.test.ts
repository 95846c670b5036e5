import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { PetInfo } from "../../main/api/pet_types";
import type { SkinInfo, SkinPalette } from "../../main/theme/skin_info";
import { settle } from "../foundations/render_hook";
import { texts } from "../views/render";
import { mount_settings, type Replies } from "./mount_settings";
import type { Settings } from "../../main/api/settings_types";

let unmount: (() => void) | undefined;
afterEach(() => {
  unmount?.();
  unmount = undefined;
});

async function mount(settings: Partial<Settings>, replies: Replies = {}) {
  const page = await mount_settings(settings, replies);
  unmount = page.view.unmount;
  return page;
}

const builtin_bee: PetInfo = {
  reference: "builtin:tessary-honey-bee",
  displayName: "Honey Bee",
  description: "",
  creator: "Tessary",
  sourceLabel: "",
  frameWidth: 192,
  frameHeight: 192,
  builtIn: true,
  canDelete: false,
};

const fox: PetInfo = {
  ...builtin_bee,
  reference: "local:fox",
  displayName: "Fox",
  description: "A fox",
  creator: "",
  sourceLabel: "Pack",
  builtIn: false,
  canDelete: true,
};

const palette = {
  accent: "#111111",
  cardBackground: "#222222",
  contentBackground: "#333333",
} as SkinPalette;

function skin(id: string, builtIn: boolean, appearance = ""): SkinInfo {
  return { id, name: `Skin ${id}`, description: "", appearance, builtIn, palette, hasArtwork: false };
}

function group(container: HTMLElement, title: string): HTMLElement {
  return [...container.querySelectorAll<HTMLElement>("section.group")].find(
    (g) => g.querySelector("h2")?.textContent === title,
  )!;
}

function button(root: HTMLElement, text: string): HTMLButtonElement {
  return [...root.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === text)!;
}

async function click(target: HTMLElement) {
  act(() => target.click());
  await settle();
}

describe("PetPicker", () => {
  it("marks the built-in pet for a pet no longer installed, with delete disabled", async () => {
    const page = await mount({ petReference: "local:gone" }, { list_pets: { value: [builtin_bee, fox] } });
    const pets = group(page.container, "桌面宠物");
    const choices = [...pets.querySelectorAll<HTMLElement>(".row.choice")];
    expect(choices.map((c) => [c.className, c.querySelector(".row-title")?.textContent])).toEqual([
      ["row choice on", "Tessary 小蜜蜂"],
      ["row choice", "Fox"],
    ]);
    expect(choices[0].querySelector("img.pet-thumb")?.getAttribute("alt")).toBe("");
    expect(texts(pets, ".row.choice .row-desc")).toEqual(["内置，翅膀持续煽动 · Tessary", "A fox · Pack"]);
    expect(button(pets, "删除").disabled).toBe(true);
    // The built-in pet is stored as the empty reference.
    await click(choices[0]);
    expect(page.update.mock.calls).toEqual([[{ petReference: "" }]]);
  });

  it("switches the pet on and selects an imported pet in one update", async () => {
    const page = await mount(
      { petEnabled: false },
      {
        list_pets: { value: [builtin_bee] },
        "plugin:dialog|open": { value: "/home/u/fox.tspet" },
        import_pet: { value: fox },
      },
    );
    page.shell.answers.set("list_pets", { value: [builtin_bee, fox] });
    await click(button(group(page.container, "桌面宠物"), "导入…"));
    const dialog = page.shell.calls.find((c) => c.cmd === "plugin:dialog|open")!;
    expect(dialog.args).toMatchObject({
      multiple: false,
      filters: [{ name: "Tessary Pet", extensions: ["tspet", "zip"] }],
    });
    expect(page.shell.calls.find((c) => c.cmd === "import_pet")?.args).toEqual({ path: "/home/u/fox.tspet" });
    expect(page.update.mock.calls).toEqual([[{ petEnabled: true, petReference: "local:fox" }]]);
    expect(page.toasts).toEqual(["已导入宠物「Fox」"]);
    expect(button(group(page.container, "桌面宠物"), "删除").disabled).toBe(false);
  });

  it("changes nothing when the pet commands are missing", async () => {
    const missing = { error: "Command list_pets not found" };
    const page = await mount(
      {},
      {
        list_pets: missing,
        "plugin:dialog|open": { value: "/p.tspet" },
        import_pet: { error: "Command import_pet not found" },
      },
    );
    expect(page.toasts).toEqual(["Command list_pets not found"]);
    await click(button(group(page.container, "桌面宠物"), "导入…"));
    expect(page.update).not.toHaveBeenCalled();
    expect(page.toasts.at(-1)).toBe("Command import_pet not found");
    expect(button(group(page.container, "桌面宠物"), "导入…").disabled).toBe(false);
  });
});

describe("SkinPicker", () => {
  it("empties skinId when the chosen custom skin is deleted", async () => {
    const custom = skin("my.skin", false, "dark");
    const page = await mount(
      { skinId: "my.skin" },
      {
        list_skins: { value: [skin("tessary.paper", true, "light"), custom] },
        skins_directory: { value: "/data/Skins" },
        "plugin:dialog|message": { value: true },
        delete_skin: { value: null },
      },
    );
    const skins = () => group(page.container, "皮肤");
    expect(texts(skins(), ".row.choice .row-desc")).toEqual([
      "Tessary 原生配色，跟随系统明暗。",
      "固定浅色",
      "固定深色",
    ]);
    expect(texts(skins(), ".row:not(.choice) .row-desc")).toEqual(["/data/Skins"]);
    page.shell.answers.set("list_skins", { value: [skin("tessary.paper", true, "light")] });
    await click(button(skins(), "删除"));
    const confirm = page.shell.calls.find((c) => c.cmd === "plugin:dialog|message")!;
    expect(confirm.args).toMatchObject({
      message: "这个皮肤会从 Tessary 的皮肤目录中删除。",
      title: "删除皮肤「Skin my.skin」？",
      kind: "warning",
    });
    expect(page.shell.calls.find((c) => c.cmd === "delete_skin")?.args).toEqual({ id: "my.skin" });
    expect(page.update.mock.calls).toEqual([[{ skinId: "" }]]);
    expect(page.toasts).toEqual(["已删除皮肤"]);
    expect(skins().querySelector(".row.choice.on .row-title")?.textContent).toBe("Tessary 蜂蜜");
    expect(button(skins(), "删除").disabled).toBe(true);
  });

  it("offers no delete for a built-in skin", async () => {
    const page = await mount(
      { skinId: "tessary.paper" },
      { list_skins: { value: [skin("tessary.paper", true, "light")] } },
    );
    expect(button(group(page.container, "皮肤"), "删除").disabled).toBe(true);
  });
});

describe("the skin and pet pickers", () => {
  it.each([
    ["皮肤", "list_skins", "skins_directory"],
    ["桌面宠物", "list_pets", "pets_directory"],
  ])("%s asks for its list and folder once while it stays open", async (title, list, folder) => {
    const page = await mount({}, { list_skins: { value: [] }, list_pets: { value: [builtin_bee] } });
    await click(group(page.container, title).querySelector<HTMLElement>(".row.choice")!);
    await settle();
    expect(page.shell.calls.filter((c) => c.cmd === list)).toHaveLength(1);
    expect(page.shell.calls.filter((c) => c.cmd === folder)).toHaveLength(1);
  });
});

describe("GeneralSettings", () => {
  it("writes the app icon, language and layout the user picks", async () => {
    const page = await mount({ appIcon: "Night" });
    const icons = [...page.container.querySelectorAll<HTMLButtonElement>(".icon-grid .icon-choice")];
    expect(icons.map((b) => [b.textContent, b.classList.contains("on")])).toEqual([
      ["Tessary", false],
      ["Cubo", false],
      ["Night", true],
      ["Rainbow", false],
      ["Dusk", false],
      ["Crest", false],
      ["Gleam", false],
    ]);
    expect(icons.every((b) => b.querySelector("img")?.getAttribute("src"))).toBe(true);
    await click(icons[0]);
    await click(button(group(page.container, "语言"), "English"));
    await click(button(group(page.container, "展示方式"), "文件夹先看文件夹，再进入查看内容"));
    expect(page.update.mock.calls).toEqual([[{ appIcon: "" }], [{ language: "en" }], [{ presentation: "folders" }]]);
    expect(texts(group(page.container, "键盘快捷键"), "kbd")).toEqual([
      "Ctrl K",
      "Ctrl 1 / 2 / 3",
      "Ctrl ,",
      "← →  /  ↑ ↓",
      "Esc",
    ]);
  });
});
