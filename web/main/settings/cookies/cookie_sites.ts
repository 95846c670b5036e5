// The sites whose login cookies the user may store, with their secrets and texts.
import type { CookieSite, SecretName } from "../../api/service_types";
import { X_COOKIE_HINT } from "../../i18n/dictionary";

export interface CookieSiteInfo {
  site: CookieSite;
  /** Shown as is, in every language. */
  title: string;
  secret: SecretName;
  placeholder: string;
  /** The hint while nothing is stored. */
  hint: string;
}

const header_or_file = "粘贴 Cookie 请求头或 Netscape 格式 cookies.txt 内容";

export const cookie_sites: readonly CookieSiteInfo[] = [
  {
    site: "x",
    title: "X / Twitter",
    secret: "x-cookies",
    placeholder: "粘贴 Netscape 格式的 cookies.txt 内容",
    hint: X_COOKIE_HINT,
  },
  {
    site: "instagram",
    title: "Instagram",
    secret: "instagram-cookies",
    placeholder: header_or_file,
    hint: "支持 Cookie 请求头（如 sessionid=…; csrftoken=…），也支持 Netscape 格式。",
  },
  {
    site: "xiaohongshu",
    title: "小红书",
    secret: "xiaohongshu-cookies",
    placeholder: header_or_file,
    hint: "支持 Cookie 请求头或 Netscape 格式；仅保留小红书域名 Cookies。",
  },
];

export function cookie_site(site: CookieSite): CookieSiteInfo {
  return cookie_sites.find((info) => info.site === site)!;
}
