// The capture and search field of the home page's header: a link in the text is captured, other
// words search the library.
import { useState, type KeyboardEvent, type RefObject } from "react";
import { Icon } from "../icons";
import { translate_text } from "../i18n/translate";
import { first_url } from "../lib/links";
import { modifier_label } from "../platform";
import "./omnibox.css";

export interface OmniboxProps {
  value: string;
  onChange: (value: string) => void;
  /** Captures the text; settles when the capture has ended, also after a failure. */
  onCapture: (text: string) => Promise<void>;
  onSearch: () => void;
  inputRef: RefObject<HTMLInputElement | null>;
}

export function Omnibox({ value, onChange, onCapture, onSearch, inputRef }: OmniboxProps) {
  const [busy, setBusy] = useState(false);
  const link = first_url(value);

  const submit = () => {
    if (!link) {
      if (value.trim() !== "") onSearch();
      return;
    }
    if (busy) return;
    setBusy(true);
    onCapture(value).finally(() => setBusy(false));
  };

  const on_key_down = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      submit();
    } else if (event.key === "Escape") {
      onChange("");
    }
  };

  return (
    <div className={link ? "omnibox capture" : "omnibox"}>
      <Icon name={link ? "link" : "search"} size={17} />
      <input
        ref={inputRef}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={on_key_down}
        placeholder={translate_text("粘贴链接采集，或输入关键词搜索")}
        spellCheck={false}
      />
      {!link && value !== "" && (
        <button
          type="button"
          className="icon-btn"
          aria-label={translate_text("清除")}
          onClick={() => onChange("")}
        >
          <Icon name="close" size={15} />
        </button>
      )}
      {value === "" && <kbd>{modifier_label} K</kbd>}
      <button
        type="button"
        className="btn primary small capture-action"
        disabled={!link || busy}
        onClick={submit}
      >
        {busy ? <Icon name="spinner" size={15} className="spin" /> : translate_text("采集")}
      </button>
    </div>
  );
}
