// Xiaohongshu comments with their API key, and the stored login cookies of three sites.
import { Fragment } from "react";
import type { Settings } from "../../api/settings_types";
import type { ToastFn, UpdateSettings } from "../../api/use_settings";
import { translate_text } from "../../i18n/translate";
import { SettingsGroup, SettingsRow, Switch } from "../controls";
import { CookieEditor } from "../cookies/CookieEditor";
import { cookie_sites } from "../cookies/cookie_sites";
import { SecretField } from "../secrets/SecretField";
import { is_stored, use_secret_status } from "../secrets/use_secret_status";

export interface AdvancedSettingsProps {
  settings: Settings;
  update: UpdateSettings;
  onToast: ToastFn;
}

export function AdvancedSettings({ settings, update, onToast }: AdvancedSettingsProps) {
  const [status, refresh] = use_secret_status();
  const has_tikhub = is_stored(status, "tikhub-key");

  return (
    <>
      <SettingsGroup
        title="小红书评论"
        footer={translate_text(
          "开启后，保存小红书笔记时读取点赞数和评论数，并在详情中显示评论入口；查看评论或回复时才会继续请求。关闭后不请求评论数据。API 密钥保存在本机凭据存储，相关请求可能计费。",
        )}
      >
        <SettingsRow title={translate_text("启用")}>
          <Switch
            on={settings.commentsEnabled}
            onChange={(on) => void update({ commentsEnabled: on })}
          />
        </SettingsRow>
        <SettingsRow
          title={translate_text("TikHub API 密钥")}
          desc={translate_text(has_tikhub ? "已配置" : "未配置")}
        >
          <SecretField
            name="tikhub-key"
            configured={has_tikhub}
            onToast={onToast}
            placeholder={translate_text("API 密钥")}
            onChanged={refresh}
          />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup
        title="网站登录状态"
        footer={translate_text(
          "Cookies 相当于登录凭据。仅导入你自己账号的 Cookies；内容保存在本机凭据存储，仅用于对应网站的网页采集，不会上传。保存不代表登录状态仍然有效。",
        )}
      >
        {cookie_sites.map((site) => {
          const stored = is_stored(status, site.secret);
          return (
            <Fragment key={site.site}>
              <SettingsRow
                title={site.title}
                desc={translate_text(stored ? "已保存" : site.hint)}
              />
              <CookieEditor
                site={site.site}
                configured={stored}
                onToast={onToast}
                onChanged={refresh}
              />
            </Fragment>
          );
        })}
      </SettingsGroup>
    </>
  );
}
