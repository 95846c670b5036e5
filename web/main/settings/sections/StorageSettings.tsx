// Storage figures, backup and restore, and clearing the library.
import { useState } from "react";
import { command_api } from "../../api/command_api";
import type { LibraryInfo } from "../../api/library_types";
import type { Settings } from "../../api/settings_types";
import type { ToastFn, UpdateSettings } from "../../api/use_settings";
import { Icon } from "../../icons";
import { error_text, translate_text } from "../../i18n/translate";
import { format_bytes } from "../../lib/format";
import { is_mac } from "../../platform";
import { confirm_dialog, reveal_file } from "../../shell/dialogs";
import {
  pick_folder,
  run_with_toast,
  SegmentedControl,
  SettingsGroup,
  SettingsRow,
} from "../controls";
import { can_clear_library, items_json_path } from "../sync/library_figures";

export interface StorageSettingsProps {
  settings: Settings;
  update: UpdateSettings;
  info: LibraryInfo | null;
  onToast: ToastFn;
}

const icloud_missing =
  "没有找到 iCloud 云盘，请先在系统设置中登录 iCloud 并打开 iCloud 云盘。";
const restore_warning = "本机现有收藏和文件将被备份内容替换。建议先备份本机资料库。";

export function StorageSettings({ settings, update, info, onToast }: StorageSettingsProps) {
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  // Backup and restore report their reply, or their failure, in the line below the group.
  const run_result = async (action: () => Promise<string>) => {
    setBusy(true);
    setMessage(null);
    try {
      const reply = await action();
      if (typeof reply === "string" && reply !== "") setMessage(translate_text(reply));
    } catch (error) {
      setMessage(error_text(error));
    } finally {
      setBusy(false);
    }
  };

  const reveal = () => {
    if (!info) return;
    reveal_file(items_json_path(info.path)).catch((error) => onToast(error_text(error)));
  };

  const choose_backup_folder = async () => {
    const folder = await pick_folder();
    if (folder !== null) void update({ backupLocalDir: folder });
  };

  const restore = async () => {
    const confirmed = await confirm_dialog(translate_text(restore_warning), {
      title: translate_text("使用备份覆盖本机资料库？"),
      kind: "warning",
      okLabel: translate_text("恢复"),
      cancelLabel: translate_text("取消"),
    });
    if (confirmed) await run_result(() => command_api.restoreLatestBackup());
  };

  const clear = async () => {
    const text = settings.webdavSyncEnabled
      ? "所有收藏和原件都会被删除，并同步删除其他设备上的收藏，且无法恢复。"
      : "所有收藏记录和本机原件都会被删除，且无法恢复。";
    const confirmed = await confirm_dialog(translate_text(text), {
      title: translate_text("确定清空本机资料库？"),
      kind: "warning",
      okLabel: translate_text("清空"),
      cancelLabel: translate_text("取消"),
    });
    if (!confirmed) return;
    await run_with_toast(
      () => command_api.clearLibrary(),
      onToast,
      () => translate_text("已清空"),
    );
  };

  const destinations = [
    { value: "local", label: translate_text("本机文件夹") },
    ...(is_mac ? [{ value: "icloud", label: "iCloud" }] : []),
    { value: "webdav", label: "WebDAV" },
  ];

  return (
    <>
      <SettingsGroup
        title="资料库"
        footer={translate_text(
          "资料库在本机读写。开启 WebDAV 自动同步后，收藏和媒体会在设备间合并。",
        )}
      >
        <SettingsRow title={translate_text("当前占用")}>
          <span className="value">{info ? format_bytes(info.mediaBytes) : "—"}</span>
        </SettingsRow>
        <SettingsRow title={translate_text("文件数")}>
          <span className="value">{info ? info.fileCount : "—"}</span>
        </SettingsRow>
        <SettingsRow
          title={translate_text("存储位置")}
          desc={info ? <span className="path">{info.path}</span> : undefined}
        >
          {info && (
            <button className="btn" onClick={reveal}>
              <Icon name="folder" size={14} />
              {translate_text(is_mac ? "在访达中显示" : "在文件管理器中显示")}
            </button>
          )}
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup title="备份位置">
        <SettingsRow title={translate_text("备份到")}>
          <SegmentedControl
            value={settings.backupDestination}
            options={destinations}
            onChange={(value) => {
              setMessage(null);
              void update({ backupDestination: value as Settings["backupDestination"] });
            }}
          />
        </SettingsRow>
        {settings.backupDestination === "local" && (
          <SettingsRow
            title={translate_text("备份文件夹")}
            desc={
              settings.backupLocalDir ? (
                <span className="path">{settings.backupLocalDir}</span>
              ) : (
                translate_text("未选择")
              )
            }
          >
            <button className="btn" onClick={() => void choose_backup_folder()}>
              {translate_text("选择文件夹")}
            </button>
          </SettingsRow>
        )}
        {settings.backupDestination === "icloud" && (
          <SettingsRow
            title={translate_text("iCloud 云盘")}
            desc={translate_text(
              is_mac && info?.icloudAvailable
                ? "备份会存入 iCloud 云盘中的 Tessary 文件夹。"
                : icloud_missing,
            )}
          />
        )}
        {settings.backupDestination === "webdav" && (
          <SettingsRow
            title="WebDAV"
            desc={translate_text("使用设置中的同步页面 WebDAV 连接；备份与自动同步独立保存。")}
          />
        )}
        <SettingsRow
          title={translate_text("立即备份")}
          desc={translate_text("备份收藏、文件夹和已保存的媒体文件")}
        >
          <button
            className="btn primary"
            disabled={busy}
            onClick={() => void run_result(() => command_api.backupNow())}
          >
            {busy ? (
              <Icon name="spinner" size={14} className="spin" />
            ) : (
              <Icon name="cloud" size={14} />
            )}
            {translate_text("立即备份")}
          </button>
        </SettingsRow>
        <SettingsRow title={translate_text("恢复最近备份")} desc={translate_text(restore_warning)}>
          <button className="btn danger" disabled={busy} onClick={() => void restore()}>
            {translate_text("恢复")}
          </button>
        </SettingsRow>
      </SettingsGroup>
      {message && <div className="working">{message}</div>}
      <SettingsGroup
        footer={translate_text(
          "清空后会删除本机保存的收藏和原件，且无法恢复。开启同步时，删除也会同步到其他设备。",
        )}
      >
        <SettingsRow title={translate_text("清空本机资料库")}>
          <button
            className="btn danger"
            disabled={!can_clear_library(info)}
            onClick={() => void clear()}
          >
            <Icon name="trash" size={14} />
            {translate_text("清空")}
          </button>
        </SettingsRow>
      </SettingsGroup>
    </>
  );
}
