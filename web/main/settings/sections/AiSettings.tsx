// The translation service: base address, model, API key and a test translation.
import { useState } from "react";
import { command_api } from "../../api/command_api";
import type { Settings } from "../../api/settings_types";
import type { ToastFn, UpdateSettings } from "../../api/use_settings";
import { Icon } from "../../icons";
import { translate_text } from "../../i18n/translate";
import { CommitInput, run_with_toast, SettingsGroup, SettingsRow } from "../controls";
import { SecretField } from "../secrets/SecretField";
import { is_stored, use_secret_status } from "../secrets/use_secret_status";

export interface AiSettingsProps {
  settings: Settings;
  update: UpdateSettings;
  onToast: ToastFn;
}

/** The sentence the test translates, and its target language. */
export const sample_text = "Hello, Tessary!";

export function AiSettings({ settings, update, onToast }: AiSettingsProps) {
  const [status, refresh] = use_secret_status();
  const [testing, setTesting] = useState(false);
  const has_key = is_stored(status, "ai-key");

  const test = async () => {
    setTesting(true);
    await run_with_toast(
      () => command_api.translate(sample_text, "zh"),
      onToast,
      (reply) => translate_text("翻译成功：") + reply,
    );
    setTesting(false);
  };

  return (
    <>
      <SettingsGroup
        title="翻译服务"
        footer={translate_text(
          "Apple 系统翻译只在 iOS 上可用；桌面版使用你配置的 AI 模型翻译正文。",
        )}
      >
        <SettingsRow title={translate_text("翻译方式")}>
          <span className="value">{translate_text("AI 模型")}</span>
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup
        title="自定义 API"
        footer={translate_text(
          "填写 API 基础地址、模型和密钥；Tessary 会自动补全 /chat/completions。AI 翻译会将正文发送到该服务，服务商可能按用量收费。",
        )}
      >
        <SettingsRow title={translate_text("API 地址")}>
          <CommitInput
            wide
            value={settings.aiEndpoint}
            placeholder="https://api.openai.com/v1"
            onSave={(text) => void update({ aiEndpoint: text.trim() })}
          />
        </SettingsRow>
        <SettingsRow title={translate_text("模型")}>
          <CommitInput
            wide
            value={settings.aiModel}
            placeholder="gpt-4o-mini"
            onSave={(text) => void update({ aiModel: text.trim() })}
          />
        </SettingsRow>
        <SettingsRow
          title={translate_text("API 密钥")}
          desc={translate_text(has_key ? "已配置" : "未配置")}
        >
          <SecretField
            name="ai-key"
            configured={has_key}
            onToast={onToast}
            placeholder="sk-…"
            onChanged={refresh}
          />
        </SettingsRow>
        <SettingsRow
          title={translate_text("测试翻译")}
          desc={translate_text("发送一句示例文字，确认配置可用")}
        >
          <button className="btn" disabled={testing} onClick={() => void test()}>
            {testing ? (
              <Icon name="spinner" size={14} className="spin" />
            ) : (
              <Icon name="sparkles" size={14} />
            )}
            {translate_text("测试")}
          </button>
        </SettingsRow>
      </SettingsGroup>
    </>
  );
}
