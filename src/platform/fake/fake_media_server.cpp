#include "platform/fake/fake_media_server.h"

#include <utility>

namespace tessary::platform {

FakeMediaServer::FakeMediaServer(MediaHandler handler) : handler_(std::move(handler)) {}

SchemeResponse FakeMediaServer::get(const std::string& url, const std::string& range) const {
  const std::string prefix = base_url_ + "/";
  if (!url.starts_with(prefix)) return {404, "text/plain", "not found"};
  return handler_(url.substr(base_url_.size()), range);
}

}  // namespace tessary::platform
