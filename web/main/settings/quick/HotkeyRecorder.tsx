// A button that records one key combination for the global shortcut.
import { useState } from "react";
import { translate_text } from "../../i18n/translate";
import { Icon } from "../../icons";
import { hotkey_from_key } from "./hotkey_from_key";
import { hotkey_label } from "./hotkey_label";

export interface HotkeyRecorderProps {
  value: string;
  onChange: (value: string) => void;
}

export function HotkeyRecorder({ value, onChange }: HotkeyRecorderProps) {
  const [recording, setRecording] = useState(false);
  return (
    <button
      type="button"
      className={recording ? "btn hotkey recording" : "btn hotkey"}
      onClick={() => setRecording(true)}
      onBlur={() => setRecording(false)}
      onKeyDown={(event) => {
        if (!recording) return;
        // Tab, Enter and every other key stay with the recorder while it records.
        event.preventDefault();
        if (event.key === "Escape") {
          setRecording(false);
          return;
        }
        const shortcut = hotkey_from_key(event);
        if (shortcut === null) return;
        setRecording(false);
        onChange(shortcut);
      }}
    >
      <Icon name="keyboard" size={15} />
      {recording ? translate_text("请按下快捷键…") : hotkey_label(value)}
    </button>
  );
}
