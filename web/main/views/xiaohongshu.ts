// Whether a link points at Xiaohongshu: its main domain or one of its two short-link domains.

const xiaohongshu_hosts = ["xiaohongshu.com", "xhslink.com", "xhslink.cn"];

export function is_xiaohongshu_url(url: string): boolean {
  let host: string;
  try {
    host = new URL(url).host.toLowerCase();
  } catch {
    return false;
  }
  return xiaohongshu_hosts.some((name) => host === name || host.endsWith(`.${name}`));
}
