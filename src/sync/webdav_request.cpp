/*
 * Builds WebDAV URLs and requests from a checked target and sends them: a capped send, folder
 * creation and file fetch, each turning a non-2xx status into the same error text.
 */
#include "sync/webdav_request.h"

#include <fmt/format.h>

#include "common/base64.h"
#include "common/split_text.h"

namespace tessary {
namespace {

bool encoded_in_segment(unsigned char c) {
  // Control bytes, space, DEL and every byte of a non-ASCII character are escaped, so "é" (UTF-8
  // C3 A9) becomes "%C3%A9"; "%" itself is escaped so names keep literal percent signs.
  if (c <= 0x20 || c >= 0x7F) return true;
  return std::string_view("\"#%/<>?\\`{}").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string encode_segment(std::string_view piece) {
  std::string out;
  for (char ch : piece) {
    const auto c = static_cast<unsigned char>(ch);
    if (encoded_in_segment(c)) {
      fmt::format_to(std::back_inserter(out), "%{:02X}", c);
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::string webdav_status_error(long status) {
  return fmt::format("WebDAV 同步失败：HTTP {}", status);
}

Result<std::string> webdav_url(const WebDavTarget& target, std::string_view path) {
  Url url = target.base_url;
  if (url.has_opaque_path) return fail("WebDAV 地址无效");
  // The base path ends in an empty piece (its final "/"); dropping it lets new pieces follow the
  // last folder, e.g. base /dav/ and "media/a b.jpg" give /dav/media/a%20b.jpg.
  if (!url.path.empty() && url.path.back().empty()) url.path.pop_back();
  for (std::string_view piece : split_text(path, '/')) {
    if (!piece.empty() && piece != "." && piece != "..") url.path.push_back(encode_segment(piece));
  }
  // An empty path or one ending in "/" names a folder, so an empty piece puts back the trailing
  // "/": "" gives /dav/.
  if (path.empty() || path.ends_with('/')) url.path.emplace_back();
  return url.serialize();
}

Result<HttpRequest> webdav_request(const WebDavTarget& target, std::string method,
                                   std::string_view path) {
  auto url = webdav_url(target, path);
  if (!url) return fail(url.error());
  HttpRequest request;
  request.method = std::move(method);
  request.url = std::move(*url);
  request.headers.emplace_back("Authorization",
                               "Basic " + base64_encode(target.username + ":" + target.password));
  return request;
}

HttpRequest propfind_body(HttpRequest request) {
  request.body.assign(kPropfindBody);
  return request;
}

KindResult<HttpResponse, HttpFailureKind> webdav_send_capped(const WebDavTarget& target,
                                                             HttpRequest request,
                                                             const BodyCap& cap) {
  request.max_body_bytes = cap.bytes;
  auto response = target.http_client->send_detailed(request);
  if (!response && response.error().kind == HttpFailureKind::BodyTooLarge) {
    // The client's text for an over-long body is replaced by the cap's; the kind is kept for
    // callers that test it.
    return fail(HttpFailureKind::BodyTooLarge, std::string(cap.too_large));
  }
  return response;
}

Result<void> webdav_mkcol(const WebDavTarget& target, std::string_view path) {
  std::string_view folder = path;
  while (folder.ends_with('/')) folder.remove_suffix(1);
  auto request = webdav_request(target, "MKCOL", std::string(folder) + "/");
  if (!request) return fail(request.error());
  // The reply body is not wanted.
  request->body_sink = [](std::string_view) { return true; };
  auto response = target.http_client->send(*request);
  if (!response) return fail(response.error());
  // 405 is taken as a folder that already exists, so creating the sync tree again succeeds.
  if (response->status == 405 || (response->status >= 200 && response->status <= 299)) return {};
  return fail(webdav_status_error(response->status));
}

Result<HttpResponse> webdav_get(const WebDavTarget& target, std::string_view path,
                                std::function<bool(std::string_view)> body_sink,
                                std::optional<BodyCap> cap) {
  auto request = webdav_request(target, "GET", path);
  if (!request) return fail(request.error());
  // A refused status ends the transfer at its head, so its body is never read.
  long refused_status = 0;
  request->on_head = [&](const HttpResponse& head) {
    if (head.status >= 200 && head.status <= 299) return true;
    refused_status = head.status;
    return false;
  };
  request->body_sink = std::move(body_sink);
  auto response = cap ? webdav_send_capped(target, std::move(*request), *cap)
                      : target.http_client->send_detailed(*request);
  // Checked before the send result, so a refused head is reported as its HTTP status and not as
  // the stopped transfer's failure.
  if (refused_status != 0) return fail(webdav_status_error(refused_status));
  if (!response) return fail(std::move(response.error().text));
  if (response->status < 200 || response->status > 299) {
    return fail(webdav_status_error(response->status));
  }
  return std::move(*response);
}

}  // namespace tessary
