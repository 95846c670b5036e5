// The menu of one item at the pointer: open, move to a folder, star, open or copy the link, delete.
// It acts on the item as it was when the menu opened and changes the library only through commands.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { command_api } from "../api/command_api";
import type { Item } from "../api/library_types";
import { error_text, translate_text } from "../i18n/translate";
import { Icon } from "../icons";
import { confirm_dialog, open_link } from "../shell/dialogs";
import {
  folder_entries,
  main_entries,
  menu_position,
  type MenuEntry,
  type MenuList,
  type MenuServices,
} from "./menu_entries";

export interface MenuTarget {
  /** Pointer position in window coordinates. */
  x: number;
  y: number;
  item: Item;
}

export interface ItemContextMenuProps {
  target: MenuTarget;
  folders: readonly string[];
  onClose(): void;
  onOpen(id: string): void;
  onToast(text: string): void;
}

function menu_services(onOpen: (id: string) => void): MenuServices {
  return {
    open: onOpen,
    setFavorite: (id, favorite) => command_api.update(id, { favorite }),
    moveTo: (id, collection) => command_api.update(id, { collection }),
    remove: (id) => command_api.remove(id),
    openLink: (url) => open_link(url),
    copyText: (text) => navigator.clipboard.writeText(text),
    confirmDelete: () =>
      confirm_dialog(translate_text("删除后无法恢复。"), {
        title: translate_text("删除这条收藏？"),
        kind: "warning",
        okLabel: translate_text("删除"),
        cancelLabel: translate_text("取消"),
      }),
  };
}

export function ItemContextMenu({ target, folders, onClose, onOpen, onToast }: ItemContextMenuProps) {
  const [list, setList] = useState<MenuList>("main");
  const box = useRef<HTMLDivElement>(null);
  // The item as it was when the menu opened: a new list reply does not change what it acts on.
  const [item] = useState(target.item);
  const latest = useRef({ onClose, onOpen, onToast });
  latest.current = { onClose, onOpen, onToast };

  const entries = useMemo(() => {
    const services = menu_services((id) => latest.current.onOpen(id));
    return list === "main"
      ? main_entries(item, services, setList)
      : folder_entries(item, folders, services, setList);
  }, [list, item, folders]);

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const { left, top } = menu_position(
      target.x,
      target.y,
      element.offsetWidth,
      element.offsetHeight,
      window.innerWidth,
      window.innerHeight,
    );
    element.style.left = `${left}px`;
    element.style.top = `${top}px`;
  }, [target.x, target.y, list]);

  useEffect(() => {
    const close = () => latest.current.onClose();
    const press = (event: Event) => {
      if (!(event.target instanceof Node && box.current?.contains(event.target))) close();
    };
    const key = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    window.addEventListener("mousedown", press, true);
    window.addEventListener("touchstart", press, true);
    window.addEventListener("keydown", key);
    window.addEventListener("blur", close);
    window.addEventListener("resize", close);
    return () => {
      window.removeEventListener("mousedown", press, true);
      window.removeEventListener("touchstart", press, true);
      window.removeEventListener("keydown", key);
      window.removeEventListener("blur", close);
      window.removeEventListener("resize", close);
    };
  }, []);

  const choose = async (entry: MenuEntry) => {
    const { onClose: close, onToast: toast } = latest.current;
    if (!entry.keepOpen) close();
    try {
      const done = await entry.action();
      if (done !== false && entry.success) toast(translate_text(entry.success));
    } catch (error) {
      toast(error_text(error));
    }
  };

  return createPortal(
    <div
      ref={box}
      className="menu context"
      style={{ left: target.x, top: target.y }}
      onContextMenu={(event) => event.preventDefault()}
    >
      {entries.map((entry) => (
        <button
          type="button"
          key={entry.label}
          className={entry.danger ? "danger" : undefined}
          onClick={() => void choose(entry)}
        >
          <Icon name={entry.icon} size={16} />
          {entry.plain ? entry.label : translate_text(entry.label)}
        </button>
      ))}
    </div>,
    document.body,
  );
}
