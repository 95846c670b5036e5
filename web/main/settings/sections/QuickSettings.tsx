// The quick-use section: the global capture shortcut, where its saves go, and the tray icon.
import { folder_display_name, translate_text } from "../../i18n/translate";
import { is_mac } from "../../platform";
import { SettingsGroup, SettingsRow, Switch } from "../controls";
import { HotkeyRecorder } from "../quick/HotkeyRecorder";
import type { SectionProps } from "../section_props";

/** The shortcut tags after a click on a tag chip; tags no longer in the library stay. */
export function toggle_tag(tags: readonly string[], name: string): string[] {
  return tags.includes(name) ? tags.filter((tag) => tag !== name) : [...tags, name];
}

export function QuickSettings({ settings, update, info }: SectionProps) {
  const folders = info ? info.folders.map((folder) => folder.name) : ["收件箱"];
  const tags = info ? info.tags.map((tag) => tag.name) : [];
  return (
    <>
      <SettingsGroup
        title="一键采集"
        footer={translate_text(
          "按下快捷键，Tessary 会把剪贴板里的链接或文字直接保存，不需要切换到 Tessary 窗口。",
        )}
      >
        <SettingsRow title={translate_text("全局快捷键")} desc={translate_text("在任何应用中都可以使用")}>
          <Switch on={settings.hotkeyEnabled} onChange={(on) => update({ hotkeyEnabled: on })} />
        </SettingsRow>
        <SettingsRow title={translate_text("快捷键")}>
          <HotkeyRecorder value={settings.hotkey} onChange={(hotkey) => update({ hotkey })} />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup title="默认保存整理方式">
        <SettingsRow title={translate_text("保存文件夹")}>
          <select
            className="input"
            value={settings.shortcutCollection}
            onChange={(event) => update({ shortcutCollection: event.target.value })}
          >
            {folders.map((name) => (
              <option key={name} value={name}>
                {folder_display_name(name)}
              </option>
            ))}
          </select>
        </SettingsRow>
        <SettingsRow
          title={translate_text("保存标签")}
          desc={info && tags.length === 0 ? translate_text("先到「文件夹与标签」创建标签。") : undefined}
        >
          <div className="tag-picker">
            {tags.map((name) => (
              <button
                type="button"
                key={name}
                className={settings.shortcutTags.includes(name) ? "chip small on" : "chip small"}
                onClick={() => update({ shortcutTags: toggle_tag(settings.shortcutTags, name) })}
              >
                #{name}
              </button>
            ))}
          </div>
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup
        title={is_mac ? "菜单栏" : "系统托盘"}
        footer={translate_text(
          "菜单中的「随便看看」随机打开一条收藏，「粘贴保存」直接保存剪贴板内容。对应 iOS 版的两个小组件。",
        )}
      >
        <SettingsRow
          title={translate_text(is_mac ? "在菜单栏显示 Tessary" : "在系统托盘显示 Tessary")}
        >
          <Switch on={settings.trayEnabled} onChange={(on) => update({ trayEnabled: on })} />
        </SettingsRow>
      </SettingsGroup>
    </>
  );
}
