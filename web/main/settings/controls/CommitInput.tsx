// A text field that saves on blur or Enter, trimmed, and only when the text was edited.
import { useEffect, useState } from "react";

export interface CommitInputProps {
  value: string;
  onSave: (text: string) => void;
  placeholder?: string;
  type?: string;
  wide?: boolean;
}

export function CommitInput({
  value,
  onSave,
  placeholder,
  type = "text",
  wide = false,
}: CommitInputProps) {
  const [text, setText] = useState(value);
  useEffect(() => setText(value), [value]);

  const commit = () => {
    if (text !== value) onSave(text.trim());
  };

  return (
    <input
      className={wide ? "input wide" : "input"}
      type={type}
      placeholder={placeholder}
      spellCheck={false}
      value={text}
      onChange={(event) => setText(event.target.value)}
      onBlur={commit}
      onKeyDown={(event) => {
        if (event.key === "Enter") commit();
      }}
    />
  );
}
