#pragma once
// The WebDAV server a sync pass, a connection test, a backup or a restore talks to: the address
// rules (https, or http to this machine or a private network) and the checked target.
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"
#include "net/http_client.h"
#include "settings/settings.h"
#include "url/url.h"

namespace tessary {

// The checked address text for backup and restore.
struct WebDavConfig {
  std::string address;  // trimmed, without trailing "/"
  std::string username;
  std::string password;
};

// The checked target of one sync pass or connection test, with an HTTP client of its own (no
// redirects followed, no cookies, no browser headers, 120 s per request).
struct WebDavTarget {
  Url base_url;  // http or https, no credentials, query or fragment; its path ends in one "/"
  std::string username;
  std::string password;
  std::string account_key;
  std::shared_ptr<HttpClient> http_client;
};

inline constexpr std::chrono::seconds kWebDavRequestTimeout{120};

// Whether plain http may reach the host: "localhost", 127/8, 10/8, 172.16/12, 192.168/16, ::1 and
// fc00::/7. Link-local addresses (169.254/16, fe80::/10) are not.
bool is_webdav_local_host(const Host& host);

// Address rule of backup and restore: "WebDAV 地址无效", or the https message.
Result<WebDavConfig> resolve_webdav_config(const Settings& settings, std::string password);

// Address rule of sync: also refuses credentials, a query or a fragment in the address. `options`
// are the HTTP client's test options; the program passes none.
Result<WebDavTarget> validate_webdav_address(std::string_view address, std::string username,
                                             std::string password, HttpClientOptions options = {});

}  // namespace tessary
