#pragma once
// The WebDAV requests of sync and of the connection test, each with Basic authorisation, on the
// target's own HTTP client.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "net/http_client.h"
#include "sync/webdav_target.h"

namespace tessary {

// The PROPFIND body: it asks only for each entry's resource type.
inline constexpr std::string_view kPropfindBody =
    "<?xml version=\"1.0\"?><d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/></d:prop>"
    "</d:propfind>";

// The most bytes of a reply body a request takes in, and the error when the server sends more.
struct BodyCap {
  std::uint64_t bytes = 0;
  std::string_view too_large;
};

// A folder listing that is read whole as XML (PROPFIND multistatus): the connection test's one
// entry of the base folder, and a sync pass's devices folder, one entry a device manifest. A
// devices folder of 10,000 manifests at up to 400 bytes an entry fits (Apache writes about 235
// bytes for one); a pass fetches every manifest listed, so real folders hold far fewer.
inline constexpr BodyCap kListingCap{std::uint64_t{4} << 20, "WebDAV 文件列表过大（超过 4 MB）"};

// "WebDAV 同步失败：HTTP {status}".
std::string webdav_status_error(long status);

// The URL of a path relative to the base URL ("/"-separated; empty, "." and ".." pieces skipped;
// each piece percent-encoded; a trailing "/" kept), or "WebDAV 地址无效".
Result<std::string> webdav_url(const WebDavTarget& target, std::string_view path);

// A request of the method on that URL carrying only the Authorization header.
Result<HttpRequest> webdav_request(const WebDavTarget& target, std::string method,
                                   std::string_view path);

// The request with the PROPFIND body as its body.
HttpRequest propfind_body(HttpRequest request);

// Sends the request taking in at most the cap's bytes of body; a longer body fails with kind
// BodyTooLarge and the cap's text, any other failure as the client gives it.
KindResult<HttpResponse, HttpFailureKind> webdav_send_capped(const WebDavTarget& target,
                                                             HttpRequest request,
                                                             const BodyCap& cap);

// Creates the folder; one that exists already (405) is success.
Result<void> webdav_mkcol(const WebDavTarget& target, std::string_view path);

// Fetches the file; a status outside 200 to 299 fails. With a sink, the body goes to it in pieces
// instead of into the reply. With a cap, a longer body fails with the cap's text.
Result<HttpResponse> webdav_get(const WebDavTarget& target, std::string_view path,
                                std::function<bool(std::string_view)> body_sink = {},
                                std::optional<BodyCap> cap = std::nullopt);

}  // namespace tessary
