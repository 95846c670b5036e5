// WebDAV sync: the connection, automatic sync, the sync status and a manual sync.
import { useEffect, useRef, useState } from "react";
import { command_api } from "../../api/command_api";
import type { SyncStatus } from "../../api/service_types";
import type { Settings } from "../../api/settings_types";
import type { ToastFn, UpdateSettings } from "../../api/use_settings";
import { Icon } from "../../icons";
import { error_text, translate_text } from "../../i18n/translate";
import { is_mac } from "../../platform";
import { SegmentedControl, SettingsGroup, SettingsRow, Switch } from "../controls";
import { is_stored, use_secret_status } from "../secrets/use_secret_status";
import { sync_status_text } from "../sync/sync_status_text";
import {
  join_webdav_address,
  split_webdav_address,
  typed_webdav_address,
  type WebdavScheme,
} from "../sync/webdav_address";

export interface SyncSettingsProps {
  settings: Settings;
  update: UpdateSettings;
  onToast: ToastFn;
}

/** How often the sync status is read while the section is shown. */
export const status_poll_ms = 2000;

interface TestResult {
  ok: boolean;
  message: string;
}

/** Reads the sync status at once and then every two seconds while mounted; failures are ignored. */
function use_polled_sync_status(): [SyncStatus | null, (status: SyncStatus) => void] {
  const [status, setStatus] = useState<SyncStatus | null>(null);
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    const read = () => {
      command_api.syncStatus().then(
        (reply) => {
          if (mounted.current) setStatus(reply);
        },
        () => {},
      );
    };
    read();
    const timer = setInterval(read, status_poll_ms);
    return () => {
      mounted.current = false;
      clearInterval(timer);
    };
  }, []);
  return [status, setStatus];
}

export function SyncSettings({ settings, update, onToast }: SyncSettingsProps) {
  const [status, setStatus] = use_polled_sync_status();
  const [secrets, refresh_secrets] = use_secret_status();
  const [scheme, setScheme] = useState<WebdavScheme>(
    () => split_webdav_address(settings.webdavAddress).scheme,
  );
  const [rest, setRest] = useState(() => split_webdav_address(settings.webdavAddress).rest);
  const [username, setUsername] = useState(settings.webdavUsername);
  // Typed only; a stored password never comes back to the page.
  const [password, setPassword] = useState("");
  const [testResult, setTestResult] = useState<TestResult | null>(null);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    const split = split_webdav_address(settings.webdavAddress);
    setScheme(split.scheme);
    setRest(split.rest);
  }, [settings.webdavAddress]);

  useEffect(() => setUsername(settings.webdavUsername), [settings.webdavUsername]);

  const provider = settings.syncProvider || "webdav";
  const icloud = provider === "icloud";
  const password_stored = is_stored(secrets, "webdav-password");

  const test = async () => {
    setBusy(true);
    setTestResult(null);
    const address = join_webdav_address(scheme, rest);
    const user = username.trim();
    void update({ webdavAddress: address, webdavUsername: user });
    try {
      await command_api.testWebdav(address, user, password);
      const text = translate_text("WebDAV 连接成功。");
      setPassword("");
      refresh_secrets();
      setTestResult({ ok: true, message: text });
      onToast(text);
    } catch (error) {
      const text = error_text(error);
      setTestResult({ ok: false, message: text });
      onToast(text);
    } finally {
      setBusy(false);
    }
  };

  const sync_now = async () => {
    setBusy(true);
    setMessage(null);
    try {
      if (!icloud && password !== "") {
        await command_api.setSecret("webdav-password", password);
        setPassword("");
        refresh_secrets();
      }
      setStatus(await command_api.syncNow());
      setMessage(translate_text("同步完成"));
    } catch (error) {
      setMessage(error_text(error));
    } finally {
      setBusy(false);
    }
  };

  const provider_options = [
    { value: "webdav", label: "WebDAV" },
    ...(is_mac ? [{ value: "icloud", label: "iCloud Drive" }] : []),
  ];

  return (
    <div className="sync-page">
      <SettingsGroup
        title="同步设置"
        footer={translate_text(
          "选择同步方式并在各设备开启。应用运行时约每 30 秒检查，离线变更自动重试。iCloud 的传输进度由系统管理，同步完成表示已写入本机云盘目录；其他设备收到内容还取决于 iCloud 上传下载进度。编辑和删除也会同步。",
        )}
      >
        <SettingsRow title={translate_text("同步方式")}>
          <SegmentedControl
            value={provider}
            options={provider_options}
            onChange={(value) =>
              void update({
                syncProvider: value as Settings["syncProvider"],
                webdavSyncEnabled: false,
              })
            }
          />
        </SettingsRow>
        {icloud && (
          <SettingsRow
            title="iCloud Drive"
            desc={translate_text(
              is_mac
                ? "收藏会同步到 iCloud 云盘中的 Tessary 文件夹。"
                : "没有找到 iCloud 云盘，请先在系统设置中登录 iCloud 并打开 iCloud 云盘。",
            )}
          />
        )}
        <SettingsRow title={translate_text("自动同步收藏")}>
          <Switch
            on={settings.webdavSyncEnabled}
            disabled={busy || (!icloud && settings.webdavAddress === "")}
            onChange={(on) => void update({ webdavSyncEnabled: on })}
          />
        </SettingsRow>
        {!icloud && (
          <>
            <SettingsRow title={translate_text("服务器地址")}>
              <div className="webdav-address-control">
                <div className="webdav-endpoint-control">
                  <SegmentedControl
                    value={scheme}
                    options={[
                      { value: "https", label: "HTTPS" },
                      { value: "http", label: "HTTP" },
                    ]}
                    onChange={(value) => {
                      setScheme(value === "http" ? "http" : "https");
                      setTestResult(null);
                    }}
                  />
                  <input
                    className="input wide"
                    spellCheck={false}
                    autoComplete="off"
                    placeholder="dav.example.com/remote.php/dav/files/me/"
                    value={rest}
                    onChange={(event) => {
                      const typed = typed_webdav_address(event.target.value);
                      if (typed.scheme) setScheme(typed.scheme);
                      setRest(typed.rest);
                      setTestResult(null);
                    }}
                  />
                </div>
                {scheme === "http" && (
                  <div className="webdav-http-warning">
                    {translate_text("局域网 HTTP 未加密，仅用于可信网络；公网请使用 HTTPS。")}
                  </div>
                )}
              </div>
            </SettingsRow>
            <SettingsRow title={translate_text("用户名")}>
              <input
                className="input wide"
                spellCheck={false}
                autoComplete="off"
                value={username}
                onChange={(event) => {
                  setUsername(event.target.value);
                  setTestResult(null);
                }}
              />
            </SettingsRow>
            <SettingsRow
              title={translate_text("密码")}
              desc={translate_text(password_stored ? "已保存在本机凭据存储" : "密码或应用专用密码")}
            >
              <input
                className="input wide"
                type="password"
                autoComplete="new-password"
                spellCheck={false}
                placeholder={password_stored ? "••••••" : ""}
                value={password}
                onChange={(event) => setPassword(event.target.value)}
              />
            </SettingsRow>
            <SettingsRow
              title={translate_text("保存并测试连接")}
              desc={
                testResult && (
                  <span
                    className={`webdav-test-result ${testResult.ok ? "success" : "error"}`}
                    role="status"
                    aria-live="polite"
                  >
                    {testResult.message}
                  </span>
                )
              }
            >
              <button
                className="btn"
                disabled={busy || rest.trim() === ""}
                onClick={() => void test()}
              >
                {busy ? (
                  <>
                    <Icon name="spinner" size={14} className="spin" />
                    {translate_text("正在测试…")}
                  </>
                ) : (
                  translate_text("保存并测试连接")
                )}
              </button>
            </SettingsRow>
          </>
        )}
        <SettingsRow title={translate_text("同步状态")} desc={sync_status_text(status)}>
          <button
            className="btn primary"
            disabled={busy || status?.running === true || !settings.webdavSyncEnabled}
            onClick={() => void sync_now()}
          >
            {translate_text("立即同步")}
          </button>
        </SettingsRow>
      </SettingsGroup>
      {message && <div className="working">{message}</div>}
    </div>
  );
}
