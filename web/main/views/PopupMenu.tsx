// A small menu placed by its caller beside its trigger; a press outside it closes it.
import { useEffect, useRef } from "react";
import { translate_text } from "../i18n/translate";
import { Icon, type IconName } from "../icons";

export interface PopupEntry {
  /** Chinese label, also the entry's key. */
  label: string;
  icon: IconName;
  danger?: boolean;
  action(): void;
}

export interface PopupMenuProps {
  entries: readonly PopupEntry[];
  onClose(): void;
}

export function PopupMenu({ entries, onClose }: PopupMenuProps) {
  const box = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const press = (event: Event) => {
      if (!(event.target instanceof Node && box.current?.contains(event.target))) close.current();
    };
    window.addEventListener("mousedown", press, true);
    window.addEventListener("touchstart", press, true);
    return () => {
      window.removeEventListener("mousedown", press, true);
      window.removeEventListener("touchstart", press, true);
    };
  }, []);
  return (
    <div className="menu" ref={box}>
      {entries.map((entry) => (
        <button
          type="button"
          key={entry.label}
          className={entry.danger ? "danger" : undefined}
          onClick={() => {
            close.current();
            entry.action();
          }}
        >
          <Icon name={entry.icon} size={16} />
          {translate_text(entry.label)}
        </button>
      ))}
    </div>
  );
}
