// Creating folders and tags, and the lists of both with their item counts.
import { command_api } from "../../api/command_api";
import type { LibraryInfo } from "../../api/library_types";
import type { ToastFn } from "../../api/use_settings";
import { folder_display_name, translate_text } from "../../i18n/translate";
import { run_with_toast, SettingsGroup, SettingsRow } from "../controls";
import { AddRow } from "./CollectionsAddRow";

export interface CollectionsSettingsProps {
  info: LibraryInfo | null;
  onToast: ToastFn;
}

export function CollectionsSettings({ info, onToast }: CollectionsSettingsProps) {
  return (
    <>
      <SettingsGroup title="文件夹">
        <AddRow
          placeholder={translate_text("输入文件夹名称")}
          onAdd={(name) => run_with_toast(() => command_api.createFolder(name), onToast)}
        />
        {(info?.folders ?? []).map((folder) => (
          <SettingsRow key={folder.name} title={folder_display_name(folder.name)}>
            <span className="count-badge">{folder.count}</span>
          </SettingsRow>
        ))}
      </SettingsGroup>
      <SettingsGroup title="标签">
        <AddRow
          placeholder={translate_text("输入标签名称")}
          onAdd={(name) => run_with_toast(() => command_api.createTag(name), onToast)}
        />
        {(info?.tags ?? []).map((tag) => (
          <SettingsRow key={tag.name} title={`#${tag.name}`}>
            <span className="count-badge">{tag.count}</span>
          </SettingsRow>
        ))}
      </SettingsGroup>
    </>
  );
}
