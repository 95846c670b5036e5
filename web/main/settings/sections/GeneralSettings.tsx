// The general section: language, appearance, skin, pet, app icon, layout and the key list.
import type { AppearanceSetting, LanguageSetting, Presentation } from "../../api/settings_types";
import { translate_text } from "../../i18n/translate";
import { is_mac, modifier_label } from "../../platform";
import { ChoiceList, SegmentedControl, SettingsGroup, SettingsRow } from "../controls";
import { app_icon_choices } from "../general/app_icon_choices";
import { PetPicker } from "../general/PetPicker";
import { SkinPicker } from "../general/SkinPicker";
import type { SectionProps } from "../section_props";

const fixed_shortcuts = [
  { title: "采集或搜索", keys: `${modifier_label} K` },
  { title: "切换页面", keys: `${modifier_label} 1 / 2 / 3` },
  { title: "打开设置", keys: `${modifier_label} ,` },
  { title: "详情中切换图片 / 收藏", keys: "← →  /  ↑ ↓" },
  { title: "关闭详情", keys: "Esc" },
];

export function GeneralSettings({ settings, update, onToast }: SectionProps) {
  return (
    <>
      <SettingsGroup
        title="语言"
        footer={translate_text("语言选项会应用到支持本地化的界面与系统格式。")}
      >
        <SettingsRow title={translate_text("界面语言")}>
          <SegmentedControl
            value={settings.language}
            options={[
              { value: "system", label: translate_text("跟随系统") },
              { value: "zh-Hans", label: "简体中文" },
              { value: "en", label: "English" },
            ]}
            onChange={(value) => update({ language: value as LanguageSetting })}
          />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup
        title="外观"
        footer={translate_text("「跟随系统」时，Tessary 的明暗外观随系统设置自动切换。")}
      >
        <SettingsRow title={translate_text("主题")}>
          <SegmentedControl
            value={settings.appearance}
            options={[
              { value: "system", label: translate_text("跟随系统"), icon: "system" },
              { value: "light", label: translate_text("浅色"), icon: "sun" },
              { value: "dark", label: translate_text("深色"), icon: "moon" },
            ]}
            onChange={(value) => update({ appearance: value as AppearanceSetting })}
          />
        </SettingsRow>
      </SettingsGroup>
      <SkinPicker settings={settings} update={update} onToast={onToast} />
      <PetPicker settings={settings} update={update} onToast={onToast} />
      <SettingsGroup
        title="应用图标"
        footer={translate_text(
          is_mac
            ? "图标会显示在程序坞中，重新打开 Tessary 后依然保留。"
            : "图标会显示在任务栏和窗口上。",
        )}
      >
        <div className="icon-grid">
          {app_icon_choices.map((choice) => (
            <button
              type="button"
              key={choice.value}
              className={settings.appIcon === choice.value ? "icon-choice on" : "icon-choice"}
              onClick={() => update({ appIcon: choice.value })}
            >
              <img src={choice.image} alt="" />
              <span>{choice.label}</span>
            </button>
          ))}
        </div>
      </SettingsGroup>
      <SettingsGroup
        title="展示方式"
        footer={translate_text("「文件夹」会按文件夹查看已保存的收藏内容。")}
      >
        <ChoiceList
          value={settings.presentation}
          options={[
            {
              value: "waterfall",
              title: translate_text("瀑布流"),
              desc: translate_text("按时间排列所有收藏"),
            },
            {
              value: "folders",
              title: translate_text("文件夹"),
              desc: translate_text("先看文件夹，再进入查看内容"),
            },
          ]}
          onChange={(value) => update({ presentation: value as Presentation })}
        />
      </SettingsGroup>
      <SettingsGroup title="键盘快捷键">
        {fixed_shortcuts.map((shortcut) => (
          <SettingsRow key={shortcut.title} title={translate_text(shortcut.title)}>
            <kbd>{shortcut.keys}</kbd>
          </SettingsRow>
        ))}
      </SettingsGroup>
    </>
  );
}
