// The saving section: the clipboard watcher, hashtag removal, media download, saving images.
import { translate_text } from "../../i18n/translate";
import { ChoiceList, pick_folder, SettingsGroup, SettingsRow, Switch } from "../controls";
import type { SectionProps } from "../section_props";
import type { ClipboardMode } from "../../api/settings_types";

const clipboard_modes = [
  { value: "ask", title: "询问后保存", desc: "复制链接后，在窗口顶部提示是否保存" },
  { value: "automatic", title: "自动保存链接", desc: "复制链接后直接采集，无需确认" },
  { value: "off", title: "关闭剪贴板检测", desc: "只在手动粘贴时保存" },
] as const;

export function SavingSettings({ settings, update, info }: SectionProps) {
  const images_dir = settings.saveImagesDir || info?.picturesDir || "…";
  return (
    <>
      <SettingsGroup
        title="剪贴板检测"
        footer={translate_text(
          "Tessary 运行时会留意新复制的链接；已收藏过的链接不会重复采集。普通文字可用「粘贴保存」保存。",
        )}
      >
        <ChoiceList
          value={settings.clipboardMode}
          options={clipboard_modes.map((mode) => ({
            value: mode.value,
            title: translate_text(mode.title),
            desc: translate_text(mode.desc),
          }))}
          onChange={(value) => update({ clipboardMode: value as ClipboardMode })}
        />
      </SettingsGroup>
      <SettingsGroup title="移除标签">
        <SettingsRow
          title={translate_text("自动移除话题标签")}
          desc={translate_text(
            "新采集的原文会自动删除话题标签（如 #话题# 或 #tag）。已保存的内容不受影响，可在详情的「更多」里对单条内容手动移除。",
          )}
        >
          <Switch on={settings.stripHashtags} onChange={(on) => update({ stripHashtags: on })} />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup title="媒体">
        <SettingsRow
          title={translate_text("下载图片和视频")}
          desc={translate_text("关闭后只保存标题、正文和链接，速度更快、占用更少。")}
        >
          <Switch on={settings.downloadMedia} onChange={(on) => update({ downloadMedia: on })} />
        </SettingsRow>
        <SettingsRow
          title={translate_text("保存实况视频")}
          desc={translate_text("实况照片同时保存动态部分，查看时悬停「实况」标签播放。")}
        >
          <Switch
            on={settings.saveLiveVideo && settings.downloadMedia}
            disabled={!settings.downloadMedia}
            onChange={(on) => update({ saveLiveVideo: on })}
          />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup
        title="自动存图"
        footer={translate_text("开启后，网页采集完成时会自动把下载的图片另存一份到这个文件夹。")}
      >
        <SettingsRow title={translate_text("采集后自动保存图片")}>
          <Switch on={settings.autoSaveImages} onChange={(on) => update({ autoSaveImages: on })} />
        </SettingsRow>
        <SettingsRow title={translate_text("保存到")} desc={<span className="path">{images_dir}</span>}>
          <button
            type="button"
            className="btn"
            onClick={() => {
              // A refused dialog changes nothing.
              pick_folder().then(
                (path) => {
                  if (path !== null) void update({ saveImagesDir: path });
                },
                (error) => console.error(error),
              );
            }}
          >
            {translate_text("选择文件夹")}
          </button>
        </SettingsRow>
      </SettingsGroup>
    </>
  );
}
