// A text field with an add button, for naming a new folder or tag.
import { useState } from "react";
import { Icon } from "../../icons";
import { translate_text } from "../../i18n/translate";

export interface AddRowProps {
  placeholder: string;
  /** Receives the trimmed text; the field empties when it settles, whatever the outcome. */
  onAdd: (text: string) => Promise<unknown>;
}

export function AddRow({ placeholder, onAdd }: AddRowProps) {
  const [text, setText] = useState("");

  const submit = async () => {
    const trimmed = text.trim();
    if (trimmed === "") return;
    try {
      await onAdd(trimmed);
    } finally {
      setText("");
    }
  };

  return (
    <div className="row">
      <input
        className="input wide grow"
        placeholder={placeholder}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") void submit();
        }}
      />
      <button className="btn" disabled={text.trim() === ""} onClick={() => void submit()}>
        <Icon name="plus" size={14} />
        {translate_text("添加")}
      </button>
    </div>
  );
}
