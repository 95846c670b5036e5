// One saved item large over the page: its media beside its text, folder, tags, comments and every
// action on it. It keeps only view state; changes go out as commands and come back in the list.
import { useMemo, useState } from "react";
import type { Item } from "../api/library_types";
import type { Settings } from "../api/settings_types";
import { translate_text } from "../i18n/translate";
import { Icon } from "../icons";
import { is_xiaohongshu_url } from "../views/xiaohongshu";
import { MediaArea } from "./MediaArea";
import {
  first_media,
  pick_media,
  step_media,
  within_media,
  type MediaView,
} from "./media_steps";
import { SidePanel } from "./SidePanel";
import { toast_action } from "./toast_action";
import { use_translation } from "./use_translation";
import { use_viewer_keys } from "./viewer_keys";
import { ViewerActions } from "./ViewerActions";

export interface ItemViewerProps {
  item: Item;
  settings: Pick<Settings, "commentsEnabled">;
  /** The folder choices: "收件箱" first, then every item's folder once. */
  folders: readonly string[];
  onClose(): void;
  onToast(text: string): void;
  /** Given only when the item has a neighbour in the shown list. */
  onPrev?(): void;
  onNext?(): void;
}

export function ItemViewer(props: ItemViewerProps) {
  const { item, settings, folders, onClose, onToast, onPrev, onNext } = props;
  const [stored_view, setView] = useState<MediaView>(first_media);
  const [photoMode, setPhotoMode] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const run = useMemo(() => toast_action(onToast), [onToast]);
  const translation = use_translation(item, onToast);
  const count = item.assets.length;
  const view = within_media(stored_view, count);
  const step = (by: number) => setView((now) => step_media(within_media(now, count), by, count));
  const leave_photo_mode = () => {
    setPhotoMode(false);
    setView((now) => ({ ...now, zoom: 1 }));
  };

  use_viewer_keys((action) => {
    if (action === "escape") {
      if (photoMode) leave_photo_mode();
      else onClose();
    } else if (action === "previous-media") step(-1);
    else if (action === "next-media") step(1);
    else if (action === "previous-item") onPrev?.();
    else onNext?.();
  });

  const comments_shown = settings.commentsEnabled && is_xiaohongshu_url(item.url);

  return (
    <div
      className="scrim"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div className={photoMode ? "viewer photo-mode" : "viewer"} data-id={item.id}>
        <MediaArea
          item={item}
          view={view}
          photoMode={photoMode}
          onStep={step}
          onPick={(index) => setView((now) => pick_media(now, index))}
          onLive={(live) => setView((now) => ({ ...now, live }))}
          onZoom={(zoom) => setView((now) => ({ ...now, zoom }))}
          onPhotoMode={(on) => (on ? setPhotoMode(true) : leave_photo_mode())}
          onMenu={() => setMenuOpen(true)}
        />
        <SidePanel
          item={item}
          folders={folders}
          translation={translation.text}
          commentsShown={comments_shown}
          run={run}
          onToast={onToast}
        >
          <ViewerActions
            item={item}
            current={item.assets[view.index]}
            translation={translation}
            run={run}
            menuOpen={menuOpen}
            onMenu={setMenuOpen}
            onClose={onClose}
          />
        </SidePanel>
        <button
          type="button"
          className="viewer-close"
          aria-label={translate_text("关闭")}
          onClick={() => (photoMode ? leave_photo_mode() : onClose())}
        >
          <Icon name="close" size={16} />
        </button>
      </div>
    </div>
  );
}
