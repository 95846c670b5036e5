// Pasting or importing one site's login cookies, and clearing them; stored cookies never return.
import { useState } from "react";
import { command_api } from "../../api/command_api";
import type { CookieSite } from "../../api/service_types";
import type { ToastFn } from "../../api/use_settings";
import { translate_text } from "../../i18n/translate";
import { open_dialog } from "../../shell/dialogs";
import { run_with_toast } from "../controls/run_with_toast";
import { cookie_site } from "./cookie_sites";

export interface CookieEditorProps {
  site: CookieSite;
  /** Whether the site's cookies are stored. */
  configured: boolean;
  onToast: ToastFn;
  /** Called after cookies were stored or cleared. */
  onChanged: () => void;
}

export function CookieEditor({ site, configured, onToast, onChanged }: CookieEditorProps) {
  const [text, setText] = useState("");
  const info = cookie_site(site);
  const saved_text = (n: number) => translate_text("已保存 {n} 个 Cookies", { n });

  const import_file = async () => {
    const path = await open_dialog({ multiple: false });
    if (typeof path !== "string") return;
    // The pasted text stays in the box.
    const stored = await run_with_toast(
      () => command_api.importCookies(site, null, path),
      onToast,
      saved_text,
    );
    if (stored) onChanged();
  };

  const save = async () => {
    const stored = await run_with_toast(
      () => command_api.importCookies(site, text, null),
      onToast,
      saved_text,
    );
    if (!stored) return;
    setText("");
    onChanged();
  };

  const clear = async () => {
    const cleared = await run_with_toast(
      () => command_api.setSecret(info.secret, null),
      onToast,
      () => translate_text("已清除"),
    );
    if (cleared) onChanged();
  };

  return (
    <div className="cookie-editor">
      <textarea
        className="input wide"
        rows={4}
        spellCheck={false}
        autoComplete="off"
        value={text}
        placeholder={translate_text(info.placeholder)}
        onChange={(event) => setText(event.target.value)}
      />
      <div className="rule-actions">
        <button className="btn small" onClick={() => void import_file()}>
          {translate_text("导入文件")}
        </button>
        <button className="btn small primary" disabled={text.trim() === ""} onClick={() => void save()}>
          {translate_text("保存 Cookies")}
        </button>
        {configured && (
          <button className="btn small danger" onClick={() => void clear()}>
            {translate_text("清除已保存 Cookies")}
          </button>
        )}
      </div>
    </div>
  );
}
