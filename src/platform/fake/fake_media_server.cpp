#include "platform/fake/fake_media_server.h"

#include <utility>

namespace tessary::platform {

FakeMediaServer::FakeMediaServer(MediaHandler handler) : handler_(std::move(handler)) {}

std::string FakeMediaServer::keep_reply(std::string text) {
  return base_url_ + std::string(kStreamedReplyPath) + replies_.put(std::move(text));
}

std::string FakeMediaServer::keep_rows_reply(MarkedJson reply) {
  return base_url_ + std::string(kStreamedReplyPath) + row_replies_.put(std::move(reply));
}

SchemeResponse FakeMediaServer::get(const std::string& url, const std::string& range) {
  const std::string prefix = base_url_ + "/";
  if (!url.starts_with(prefix)) return {404, "text/plain", "not found"};
  const std::string path = url.substr(base_url_.size());
  if (path.starts_with(kStreamedReplyPath)) {
    const SchemeResponse not_found{404, "text/plain", "not found"};
    const std::string_view rest = std::string_view(path).substr(kStreamedReplyPath.size());
    const ReplyRequest request = parse_reply_request(rest);
    switch (request.kind) {
      case ReplyRequest::Kind::Whole: {
        if (auto text = replies_.take(request.token))
          return {200, "application/json; charset=utf-8", std::move(*text)};
        auto kept = row_replies_.whole(request.token);
        if (!kept) return not_found;
        return {200, "application/json; charset=utf-8", *kept};
      }
      case ReplyRequest::Kind::Rows: {
        auto rows = row_replies_.rows(request.token, request.range);
        if (!rows) return not_found;
        return {200, "application/json; charset=utf-8", std::move(*rows)};
      }
      case ReplyRequest::Kind::Release:
        row_replies_.release(request.token);
        return {204, "", ""};
      case ReplyRequest::Kind::BadRange:
        return {400, "text/plain", "bad range"};
      case ReplyRequest::Kind::Unknown:
        return not_found;
    }
  }
  return handler_(path, range);
}

}  // namespace tessary::platform
