#pragma once
// The requests of backup and restore: Basic authorisation always, 600 s each, and the status rule
// they share.
#include <chrono>
#include <string>
#include <string_view>

#include "common/result.h"
#include "net/http_client.h"
#include "sync/webdav_target.h"

namespace tessary {

inline constexpr std::string_view kBackupFolder = "TessaryDesktopBackup";
inline constexpr std::chrono::seconds kBackupRequestTimeout{600};
inline constexpr std::string_view kWebDavCredentialsRefused = "WebDAV 用户名或密码不正确";

// A request of the method on "<address>/<path>" (the path not escaped) with Basic authorisation
// from the target (also when both are empty) and a time-out of 600 s; no other header, no body;
// it follows no redirect.
HttpRequest backup_request(const WebDavConfig& target, std::string method, std::string_view path);

// Success for 200 to 299; 401 and 403: the credentials text; otherwise
// "{operation}失败：HTTP {status}".
Result<void> check_webdav_status(long status, std::string_view operation);

}  // namespace tessary
