#include "platform/fake/fake_media_server.h"

#include <utility>

namespace tessary::platform {

FakeMediaServer::FakeMediaServer(MediaHandler handler) : handler_(std::move(handler)) {}

std::string FakeMediaServer::keep_reply(std::string text) {
  return base_url_ + std::string(kStreamedReplyPath) + replies_.put(std::move(text));
}

SchemeResponse FakeMediaServer::get(const std::string& url, const std::string& range) {
  const std::string prefix = base_url_ + "/";
  if (!url.starts_with(prefix)) return {404, "text/plain", "not found"};
  const std::string path = url.substr(base_url_.size());
  if (path.starts_with(kStreamedReplyPath)) {
    auto text = replies_.take(path.substr(kStreamedReplyPath.size()));
    if (!text) return {404, "text/plain", "not found"};
    return {200, "application/json; charset=utf-8", std::move(*text)};
  }
  return handler_(path, range);
}

}  // namespace tessary::platform
