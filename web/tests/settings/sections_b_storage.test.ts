import { afterEach, describe, expect, it, vi } from "vitest";
import { set_ui_language } from "../../main/i18n/language";
import { StorageSettings } from "../../main/settings/sections/StorageSettings";
import { TransferSettings } from "../../main/settings/sections/TransferSettings";
import { export_file_name } from "../../main/settings/sync/export_file_name";
import { items_json_path } from "../../main/settings/sync/library_figures";
import {
  button,
  click,
  library_info,
  mount_section,
  type MountOptions,
  type SectionBody,
} from "./sections_b_mount";

let unmount: (() => void) | undefined;
const zone = process.env.TZ;

afterEach(() => {
  unmount?.();
  unmount = undefined;
  vi.useRealTimers();
  process.env.TZ = zone;
  set_ui_language("zh-Hans");
});

async function mount(body: SectionBody, options: MountOptions = {}) {
  const view = await mount_section(body, options);
  unmount = view.unmount;
  return view;
}

describe("the export file name", () => {
  it("is the UTC date, so just after local midnight east of UTC it is the day before", async () => {
    process.env.TZ = "Asia/Shanghai";
    // 00:05 on 2 March in Shanghai.
    vi.useFakeTimers({ toFake: ["Date"], now: new Date("2026-03-01T16:05:00Z") });
    expect(new Date().getDate()).toBe(2);
    const view = await mount(TransferSettings, {
      answers: { "plugin:dialog|save": { value: null } },
    });
    await click(button(view.container, "导出"));
    expect(view.calls("plugin:dialog|save")[0].args).toMatchObject({
      defaultPath: "Tessary-20260301.zip",
      filters: [{ name: "Zip", extensions: ["zip"] }],
    });
    // Cancelled: nothing runs.
    expect(view.calls("export_markdown")).toEqual([]);
  });

  it("pads month and day", () => {
    expect(export_file_name(new Date("2027-01-05T23:59:59Z"))).toBe("Tessary-20270105.zip");
  });
});

describe("export and import", () => {
  it("exports the starred scope to the chosen path and toasts the summary", async () => {
    const view = await mount(TransferSettings, {
      info: library_info({ itemCount: 7, favoriteCount: 2 }),
      answers: {
        "plugin:dialog|save": { value: "/tmp/out.zip" },
        export_markdown: {
          value: { itemCount: 2, imageCount: 5, skippedAssetCount: 0, leftOutCount: 0 },
        },
      },
    });
    await click(button(view.container, "星标收藏（2 条）"));
    expect(button(view.container, "全部收藏（7 条）").className).toBe("row choice");
    await click(button(view.container, "导出"));
    expect(view.calls("export_markdown")[0].args).toEqual({ dest: "/tmp/out.zip", favoritesOnly: true });
    expect(view.toasts).toEqual(["已导出 2 条收藏、5 张图片"]);
    expect(view.find(".working")).toBeNull();
  });

  // language, saves left out → the toast
  const left_out: ["zh-Hans" | "en", number, string][] = [
    ["zh-Hans", 12, "已导出 8 条收藏、3 张图片；另有 12 条尚未采集完成（正在采集或采集失败），未导出"],
    [
      "en",
      12,
      "Exported 8 saves and 3 images; 12 saves were left out because they aren't captured yet (still capturing or failed)",
    ],
    ["en", 0, "Exported 8 saves and 3 images"],
  ];
  it.each(left_out)("in %s, with %d saves left out, says so", async (language, leftOutCount, toast) => {
    set_ui_language(language);
    const view = await mount(TransferSettings, {
      info: library_info({ itemCount: 20 }),
      answers: {
        "plugin:dialog|save": { value: "/tmp/out.zip" },
        export_markdown: { value: { itemCount: 8, imageCount: 3, skippedAssetCount: 0, leftOutCount } },
      },
    });
    await click(button(view.container, language === "en" ? "Export" : "导出"));
    expect(view.calls("export_markdown")[0].args).toEqual({ dest: "/tmp/out.zip", favoritesOnly: false });
    expect(view.toasts).toEqual([toast]);
  });

  it("shows a failed import as its error and leaves the buttons usable", async () => {
    const view = await mount(TransferSettings, {
      answers: {
        "plugin:dialog|open": { value: "/tmp/in.zip" },
        import_markdown: { error: "不是有效的 zip 压缩包" },
      },
    });
    await click(button(view.container, "选择文件"));
    expect(view.calls("import_markdown")[0].args).toEqual({ path: "/tmp/in.zip" });
    expect(view.toasts).toEqual(["不是有效的 zip 压缩包"]);
    expect(button(view.container, "选择文件").disabled).toBe(false);
  });
});

describe("the storage section", () => {
  // items, media files → whether clearing is offered
  const cases: [string, number, number, boolean][] = [
    ["an empty library", 0, 0, true],
    ["media files only", 0, 3, false],
    ["items only", 2, 0, false],
  ];
  it.each(cases)("clear with %s: disabled %s", async (_, itemCount, fileCount, disabled) => {
    const view = await mount(StorageSettings, { info: library_info({ itemCount, fileCount }) });
    expect(button(view.container, "清空").disabled).toBe(disabled);
  });

  it("offers no clearing and shows dashes before the figures arrive", async () => {
    const view = await mount(StorageSettings, { info: null });
    expect(button(view.container, "清空").disabled).toBe(true);
    expect([...view.container.querySelectorAll(".value")].map((v) => v.textContent)).toEqual(["—", "—"]);
    expect(view.container.textContent).not.toContain("在文件管理器中显示");
  });

  it("clears only after confirmation, naming other devices while sync is on", async () => {
    let confirmed = false;
    const view = await mount(StorageSettings, {
      settings: { webdavSyncEnabled: true },
      info: library_info({ itemCount: 1 }),
      answers: { "plugin:dialog|message": () => ({ value: confirmed }) },
    });
    await click(button(view.container, "清空"));
    expect(view.calls("plugin:dialog|message")[0].args).toMatchObject({
      message: "所有收藏和原件都会被删除，并同步删除其他设备上的收藏，且无法恢复。",
      title: "确定清空本机资料库？",
      kind: "warning",
      okLabel: "清空",
      cancelLabel: "取消",
    });
    expect(view.calls("clear_library")).toEqual([]);
    confirmed = true;
    await click(button(view.container, "清空"));
    expect(view.calls("clear_library")).toHaveLength(1);
    expect(view.toasts).toEqual(["已清空"]);
  });

  it("asks without the other devices while sync is off", async () => {
    const view = await mount(StorageSettings, { info: library_info({ fileCount: 1 }) });
    await click(button(view.container, "清空"));
    expect(view.calls("plugin:dialog|message")[0].args.message).toBe(
      "所有收藏记录和本机原件都会被删除，且无法恢复。",
    );
  });

  it("shows the backup's reply or error below the group", async () => {
    const view = await mount(StorageSettings, {
      answers: { backup_now: { value: "备份完成，共 3 个文件。" } },
    });
    await click(button(view.container, "立即备份"));
    expect(view.find(".working")?.textContent).toBe("备份完成，共 3 个文件。");
    view.shell.answers.set("backup_now", { error: "Command backup_now not found" });
    await click(button(view.container, "立即备份"));
    expect(view.find(".working")?.textContent).toBe("Command backup_now not found");
    expect(button(view.container, "立即备份").disabled).toBe(false);
    expect(view.patches).toEqual([]);
  });

  it("restores only when confirmed", async () => {
    const view = await mount(StorageSettings, {
      answers: { "plugin:dialog|message": { value: false } },
    });
    await click(button(view.container, "恢复"));
    expect(view.calls("restore_latest_backup")).toEqual([]);
  });

  it("shows items.json selected, with the folder's own separator", async () => {
    expect(items_json_path("C:\\Users\\me\\Library")).toBe("C:\\Users\\me\\Library\\items.json");
    const view = await mount(StorageSettings, { info: library_info({ path: "/data/Library" }) });
    await click(button(view.container, "在文件管理器中显示"));
    expect(view.calls("plugin:opener|reveal_item_in_dir")[0].args).toEqual({
      path: "/data/Library/items.json",
    });
  });

  it("names the file manager, not a Windows program, in English too", async () => {
    set_ui_language("en");
    try {
      const view = await mount(StorageSettings, { info: library_info() });
      expect(button(view.container, "Show in file manager")).toBeTruthy();
    } finally {
      set_ui_language("zh-Hans");
    }
  });
});
