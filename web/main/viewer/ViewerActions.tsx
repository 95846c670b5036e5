// The viewer's action row: star, copy the text, translate, export to Obsidian and the "more" menu.
import { useRef } from "react";
import { command_api } from "../api/command_api";
import type { Asset, Item } from "../api/library_types";
import { translate_text } from "../i18n/translate";
import { Icon } from "../icons";
import { media_path } from "../lib/media";
import { confirm_dialog, reveal_file } from "../shell/dialogs";
import { PopupMenu, type PopupEntry } from "../views/PopupMenu";
import type { ToastAction } from "./toast_action";
import type { Translation } from "./use_translation";

export interface ViewerActionsProps {
  item: Item;
  current: Asset | undefined;
  translation: Translation;
  run: ToastAction;
  menuOpen: boolean;
  onMenu(open: boolean): void;
  onClose(): void;
}

function copy(text: string): Promise<void> {
  return navigator.clipboard.writeText(text);
}

function ask_delete(): Promise<boolean> {
  return confirm_dialog(translate_text("删除后无法恢复。"), {
    title: translate_text("删除这条收藏？"),
    kind: "warning",
    okLabel: translate_text("删除"),
    cancelLabel: translate_text("取消"),
  });
}

export function more_entries(
  item: Item,
  current: Asset | undefined,
  run: ToastAction,
  onClose: () => void,
): PopupEntry[] {
  const entries: PopupEntry[] = [];
  if (item.url !== "")
    entries.push({
      label: "复制链接",
      icon: "link",
      action: () => void run(() => copy(item.url), "已复制链接"),
    });
  if (current)
    entries.push({
      label: "显示文件",
      icon: "folder",
      action: () => void reveal_file(media_path(item, current.file)).catch(() => undefined),
    });
  if (item.text !== "")
    entries.push({
      label: "移除话题标签",
      icon: "hash",
      action: () => void run(() => command_api.stripHashtags(item.id), "已移除话题标签"),
    });
  if (item.url !== "" && item.status !== "pending")
    entries.push({
      label: "重新采集",
      icon: "refresh",
      action: () => void run(() => command_api.retry(item.id)),
    });
  entries.push({
    label: "删除",
    icon: "trash",
    danger: true,
    action: () =>
      void (async () => {
        let confirmed = false;
        await run(async () => void (confirmed = await ask_delete()));
        if (!confirmed) return;
        await run(() => command_api.remove(item.id), "已删除");
        // Closed whatever the deletion's outcome.
        onClose();
      })(),
  });
  return entries;
}

export function ViewerActions(props: ViewerActionsProps) {
  const { item, current, translation, run, menuOpen, onMenu, onClose } = props;
  // Whether the menu was open when the press on "更多" began: that press already closed it.
  const pressed_open = useRef(false);
  const has_text = item.text !== "";

  return (
    <div className="viewer-actions">
      <button
        type="button"
        className={item.favorite ? "on" : undefined}
        onClick={() => void run(() => command_api.update(item.id, { favorite: !item.favorite }))}
      >
        <Icon name="star" size={18} fill={item.favorite ? "currentColor" : "none"} />
        {translate_text(item.favorite ? "已星标" : "星标")}
      </button>
      {has_text && (
        <button
          type="button"
          onClick={() => void run(() => copy(`${item.title}\n\n${item.text}`), "已复制正文")}
        >
          <Icon name="copy" size={18} />
          {translate_text("复制正文")}
        </button>
      )}
      {has_text && (
        <button type="button" disabled={translation.translating} onClick={translation.toggle}>
          {translation.translating ? (
            <Icon name="spinner" size={18} className="spin" />
          ) : (
            <Icon name="translate" size={18} />
          )}
          {translate_text(translation.text !== null ? "隐藏译文" : "翻译")}
        </button>
      )}
      <button
        type="button"
        onClick={() =>
          void run(() => command_api.exportToObsidian(item.id), "已导出到 Obsidian")
        }
      >
        <Icon name="note" size={18} />
        Obsidian
      </button>
      <div className="menu-anchor">
        <button
          type="button"
          onMouseDown={() => (pressed_open.current = menuOpen)}
          onClick={() => {
            const was_open = pressed_open.current || menuOpen;
            pressed_open.current = false;
            onMenu(!was_open);
          }}
        >
          <Icon name="more" size={18} />
          {translate_text("更多")}
        </button>
        {menuOpen && (
          <PopupMenu
            entries={more_entries(item, current, run, onClose)}
            onClose={() => onMenu(false)}
          />
        )}
      </div>
    </div>
  );
}
