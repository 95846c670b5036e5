// The item's folder selector and its tags, with the input that adds one.
import { useState } from "react";
import { command_api } from "../api/command_api";
import type { Item } from "../api/library_types";
import { folder_display_name, translate_text } from "../i18n/translate";
import { Icon } from "../icons";
import { tag_to_add } from "./tag_entry";
import type { ToastAction } from "./toast_action";

export interface OrganizeProps {
  item: Item;
  folders: readonly string[];
  run: ToastAction;
}

export function Organize({ item, folders, run }: OrganizeProps) {
  const [entry, setEntry] = useState("");
  const set_tags = (tags: string[]) => void run(() => command_api.update(item.id, { tags }));
  const add_tag = () => {
    const tag = tag_to_add(entry, item.tags);
    setEntry("");
    if (tag !== null) set_tags([...item.tags, tag]);
  };

  return (
    <div className="organize">
      <div className="field-row">
        <Icon name="folder" size={15} />
        <select
          value={item.collection}
          onChange={(event) => {
            const collection = event.target.value;
            void run(() => command_api.update(item.id, { collection }));
          }}
        >
          {folders.map((name) => (
            <option key={name} value={name}>
              {folder_display_name(name)}
            </option>
          ))}
        </select>
      </div>
      <div className="field-row tags-row">
        <Icon name="hash" size={15} />
        {item.tags.map((tag) => (
          <span className="tag-chip" key={tag}>
            {tag}
            <button
              type="button"
              aria-label={translate_text("移除")}
              onClick={() => set_tags(item.tags.filter((one) => one !== tag))}
            >
              <Icon name="close" size={12} />
            </button>
          </span>
        ))}
        <input
          value={entry}
          placeholder={translate_text("添加标签")}
          onChange={(event) => setEntry(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") add_tag();
          }}
          onBlur={add_tag}
        />
      </div>
    </div>
  );
}
