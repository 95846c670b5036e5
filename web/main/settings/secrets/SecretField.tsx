// A field that stores or clears one named secret; it never shows what is stored.
import { useState } from "react";
import type { ToastFn } from "../../api/use_settings";
import { command_api } from "../../api/command_api";
import type { SecretName } from "../../api/service_types";
import { translate_text } from "../../i18n/translate";
import { run_with_toast } from "../controls/run_with_toast";

export interface SecretFieldProps {
  name: SecretName;
  /** Whether the secret is stored. */
  configured: boolean;
  onToast: ToastFn;
  placeholder: string;
  /** Called after a successful save or clear. */
  onChanged: () => void;
}

export function SecretField({ name, configured, onToast, placeholder, onChanged }: SecretFieldProps) {
  const [value, setValue] = useState("");

  const save = async () => {
    const saved = await run_with_toast(
      () => command_api.setSecret(name, value),
      onToast,
      () => translate_text("已保存到本机凭据存储"),
    );
    if (!saved) return;
    setValue("");
    onChanged();
  };

  const clear = async () => {
    const cleared = await run_with_toast(
      () => command_api.setSecret(name, null),
      onToast,
      () => translate_text("已清除"),
    );
    if (cleared) onChanged();
  };

  return (
    <div className="secret-field">
      <input
        className="input wide"
        type="password"
        autoComplete="new-password"
        spellCheck={false}
        value={value}
        placeholder={configured ? translate_text("已保存，输入新值可替换") : placeholder}
        onChange={(event) => setValue(event.target.value)}
      />
      <button className="btn" disabled={value.trim() === ""} onClick={() => void save()}>
        {translate_text("保存")}
      </button>
      {configured && (
        <button className="btn danger" onClick={() => void clear()}>
          {translate_text("清除")}
        </button>
      )}
    </div>
  );
}
