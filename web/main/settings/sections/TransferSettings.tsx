// The Markdown zip export and import, and the Obsidian settings.
import { useState } from "react";
import { command_api } from "../../api/command_api";
import type { LibraryInfo } from "../../api/library_types";
import type { Settings } from "../../api/settings_types";
import type { ToastFn, UpdateSettings } from "../../api/use_settings";
import { Icon } from "../../icons";
import { translate_text } from "../../i18n/translate";
import { open_dialog, save_dialog } from "../../shell/dialogs";
import {
  ChoiceList,
  CommitInput,
  pick_folder,
  run_with_toast,
  SettingsGroup,
  SettingsRow,
  Switch,
} from "../controls";
import { export_file_name } from "../sync/export_file_name";

export interface TransferSettingsProps {
  settings: Settings;
  update: UpdateSettings;
  info: LibraryInfo | null;
  onToast: ToastFn;
}

type ExportScope = "all" | "fav";

const zip_filter = [{ name: "Zip", extensions: ["zip"] }];

export function TransferSettings({ settings, update, info, onToast }: TransferSettingsProps) {
  const [scope, setScope] = useState<ExportScope>("all");
  const [working, setWorking] = useState<string | null>(null);
  const file_name = export_file_name(new Date());

  const export_zip = async () => {
    const dest = await save_dialog({ defaultPath: file_name, filters: zip_filter });
    if (dest === null) return;
    setWorking(translate_text("正在导出…"));
    await run_with_toast(
      () => command_api.exportMarkdown(dest, scope === "fav"),
      onToast,
      (summary) => {
        const values = { n: summary.itemCount, m: summary.imageCount, k: summary.leftOutCount };
        // Saves still being captured, or whose capture failed, are not in the archive: say so.
        return summary.leftOutCount > 0
          ? translate_text(
              "已导出 {n} 条收藏、{m} 张图片；另有 {k} 条尚未采集完成（正在采集或采集失败），未导出",
              values,
            )
          : translate_text("已导出 {n} 条收藏、{m} 张图片", values);
      },
    );
    setWorking(null);
  };

  const import_zip = async () => {
    const path = await open_dialog({ multiple: false, filters: zip_filter });
    if (typeof path !== "string") return;
    setWorking(translate_text("正在导入…"));
    await run_with_toast(
      () => command_api.importMarkdown(path),
      onToast,
      (summary) =>
        translate_text("已导入 {n} 条收藏，跳过 {m} 条重复", {
          n: summary.imported,
          m: summary.skippedDuplicates,
        }),
    );
    setWorking(null);
  };

  const choose_vault = async () => {
    const folder = await pick_folder();
    if (folder !== null) void update({ obsidianVaultDir: folder });
  };

  return (
    <>
      <SettingsGroup
        title="导出"
        footer={translate_text(
          "每条收藏会生成一个 Markdown 文件，包含标题、来源、作者、标签、分组和正文，图片一起放进 zip。解压后可用任意 Markdown 编辑器阅读，也可以导入 iOS 或桌面版 Tessary。",
        )}
      >
        <ChoiceList
          value={scope}
          options={[
            {
              value: "fav",
              title: translate_text("星标收藏（{n} 条）", { n: info?.favoriteCount ?? 0 }),
            },
            {
              value: "all",
              title: translate_text("全部收藏（{n} 条）", { n: info?.itemCount ?? 0 }),
            },
          ]}
          onChange={(value) => setScope(value === "fav" ? "fav" : "all")}
        />
        <SettingsRow title={translate_text("导出为 Markdown 压缩包")}>
          <button
            className="btn primary"
            disabled={working !== null}
            onClick={() => void export_zip()}
          >
            <Icon name="upload" size={14} />
            {translate_text("导出")}
          </button>
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup
        title="导入"
        footer={translate_text(
          "选择 Tessary（iOS 或桌面版）导出的 zip，或包含 Markdown、HTML、文本和图片的压缩包。重复收藏会自动跳过，压缩包路径会经过安全检查。",
        )}
      >
        <SettingsRow title={translate_text("从 zip 导入")}>
          <button className="btn" disabled={working !== null} onClick={() => void import_zip()}>
            <Icon name="download" size={14} />
            {translate_text("选择文件")}
          </button>
        </SettingsRow>
      </SettingsGroup>
      {working !== null && (
        <div className="working">
          <Icon name="spinner" size={14} className="spin" />
          {working}
        </div>
      )}
      <SettingsGroup
        title="Obsidian 图文导入"
        footer={translate_text(
          "「写入库文件夹」会把笔记和图片一起存入库中的 Tessary 文件夹。「发送文字」通过 Obsidian 链接创建笔记，只含文字，需要填写库名称。在收藏详情中点「Obsidian」即可导出单条内容。",
        )}
      >
        <ChoiceList
          value={settings.obsidianMode}
          options={[
            { value: "files", title: translate_text("写入库文件夹（图文，推荐）") },
            { value: "link", title: translate_text("发送文字到 Obsidian") },
          ]}
          onChange={(value) => void update({ obsidianMode: value as Settings["obsidianMode"] })}
        />
        {settings.obsidianMode === "files" ? (
          <>
            <SettingsRow
              title={translate_text("库文件夹")}
              desc={
                settings.obsidianVaultDir ? (
                  <span className="path">{settings.obsidianVaultDir}</span>
                ) : (
                  translate_text("未选择")
                )
              }
            >
              <button className="btn" onClick={() => void choose_vault()}>
                {translate_text("选择库文件夹")}
              </button>
            </SettingsRow>
            <SettingsRow
              title={translate_text("采集完成后自动导入")}
              desc={translate_text("每条新收藏采集完成后，自动写入 Obsidian 库")}
            >
              <Switch
                on={settings.obsidianAutoImport}
                disabled={settings.obsidianVaultDir === ""}
                onChange={(on) => void update({ obsidianAutoImport: on })}
              />
            </SettingsRow>
          </>
        ) : (
          <SettingsRow title={translate_text("Obsidian 库名称")}>
            <CommitInput
              value={settings.obsidianVaultName}
              placeholder={translate_text("我的库")}
              onSave={(text) => void update({ obsidianVaultName: text })}
            />
          </SettingsRow>
        )}
      </SettingsGroup>
    </>
  );
}
