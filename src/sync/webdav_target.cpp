/*
 * Checks a WebDAV address against the scheme and host rules and builds either the backup
 * configuration or a sync target with its own HTTP client and account key.
 */
#include "sync/webdav_target.h"

#include "common/unicode_text.h"
#include "url/local_host.h"

namespace tessary {
namespace {

constexpr std::string_view kInvalidAddress = "WebDAV 地址无效";
constexpr std::string_view kNeedsHttps =
    "WebDAV 地址需要使用 HTTPS；可信局域网内可使用私有 IP 的 HTTP 地址";
constexpr std::string_view kNeedsPlainHttps =
    "WebDAV 地址需要使用 HTTPS；可信局域网内可使用私有 IP 的 HTTP 地址，且不能包含账号、查询参数"
    "或片段";

std::string_view without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

bool is_link_local(const Host& host) {
  if (host.kind == HostKind::IPv4) {
    auto address = parse_ipv4(host.text);
    return address && (*address >> 16) == 0xA9FE;
  }
  if (host.kind == HostKind::IPv6 && host.text.size() > 2) {
    // IPv6 host text keeps its brackets, cut off before parsing; the first group masked with
    // 0xFFC0 equal to 0xFE80 is fe80::/10, so fe80 and febf match and fec0 does not.
    const std::string_view inner = std::string_view(host.text).substr(1, host.text.size() - 2);
    auto address = parse_ipv6(std::u32string(inner.begin(), inner.end()));
    return address && ((*address)[0] & 0xFFC0) == 0xFE80;
  }
  return false;
}

bool scheme_allowed(const Url& url) {
  if (url.scheme == "https") return true;
  // Plain http needs a host that is local and not link-local; any scheme other than http or https
  // fails.
  return url.scheme == "http" && url.host && is_webdav_local_host(*url.host);
}

}  // namespace

bool is_webdav_local_host(const Host& host) {
  return is_local_host(host) && !is_link_local(host);
}

Result<WebDavConfig> resolve_webdav_config(const Settings& settings, std::string password) {
  const std::string_view address = without_trailing_slashes(trim_unicode(settings.webdavAddress));
  auto url = parse_url(address);
  // Only parsing and the scheme are checked here; credentials, a query or a fragment pass.
  if (!url) return fail(std::string(kInvalidAddress));
  if (!scheme_allowed(*url)) return fail(std::string(kNeedsHttps));
  return WebDavConfig{std::string(address), settings.webdavUsername, std::move(password)};
}

Result<WebDavTarget> validate_webdav_address(std::string_view address, std::string username,
                                             std::string password, HttpClientOptions options) {
  const std::string_view trimmed = trim_unicode(address);
  auto url = parse_url(trimmed);
  if (!url) return fail(std::string(kInvalidAddress));
  if (!scheme_allowed(*url) || !url->host || url->host->text.empty() || !url->username.empty() ||
      !url->password.empty() || url->query || url->fragment) {
    return fail(std::string(kNeedsPlainHttps));
  }
  if (url->has_opaque_path) return fail(std::string(kInvalidAddress));
  while (!url->path.empty() && url->path.back().empty()) url->path.pop_back();
  url->path.emplace_back();

  // These override whatever the caller passed, so test options cannot turn on redirects or
  // cookies.
  options.follow_redirects = false;
  options.cookies = false;
  options.browser_headers = false;
  options.default_timeout = kWebDavRequestTimeout;
  auto client = HttpClient::create(std::move(options));
  if (!client) return fail(client.error());

  std::string key(without_trailing_slashes(trimmed));
  key += '\n';
  key += username;
  return WebDavTarget{std::move(*url), std::move(username), std::move(password), std::move(key),
                      std::move(*client)};
}

}  // namespace tessary
