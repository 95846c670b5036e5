/*
 * Builds authenticated backup requests and maps their HTTP status to results.
 */
#include "sync/backup_request.h"

#include "common/base64.h"

namespace tessary {

HttpRequest backup_request(const WebDavConfig& target, std::string method, std::string_view path) {
  HttpRequest request;
  request.method = std::move(method);
  // Joined with one '/': address "A" and path "B" give "A/B".
  request.url = target.address + "/" + std::string(path);
  request.headers.emplace_back("Authorization",
                               "Basic " + base64_encode(target.username + ":" + target.password));
  request.timeout = kBackupRequestTimeout;
  // Every request carries the credentials: none follows a redirect to wherever it points.
  request.follow_redirects = false;
  return request;
}

Result<void> check_webdav_status(long status, std::string_view operation) {
  // For example, 204 succeeds, 403 gives the credentials text, and 507 gives "{operation}失败：HTTP
  // 507".
  if (status >= 200 && status <= 299) return {};
  if (status == 401 || status == 403) return fail(std::string(kWebDavCredentialsRefused));
  return fail(std::string(operation) + "失败：HTTP " + std::to_string(status));
}

}  // namespace tessary
