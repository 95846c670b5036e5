/*
 * Answers media requests in process without a socket. keep_reply and keep_rows_reply store a reply
 * and return a URL made of the base, the streamed-reply path and the key from put. get strips the
 * base and sends streamed-reply paths to answer_reply_request; any other path goes to the handler.
 */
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
  // The trailing slash makes a URL such as base + "x" miss the prefix and get 404.
  const std::string prefix = base_url_ + "/";
  if (!url.starts_with(prefix)) return {404, "text/plain", "not found"};
  // The path keeps its leading slash: base + "/a.png" gives the handler "/a.png".
  const std::string path = url.substr(base_url_.size());
  if (path.starts_with(kStreamedReplyPath)) {
    ReplyAnswer answer = answer_reply_request(
        replies_, row_replies_, std::string_view(path).substr(kStreamedReplyPath.size()));
    if (answer.whole) return {200, "application/json; charset=utf-8", *answer.whole};
    if (answer.rows) return {200, "application/json; charset=utf-8", std::move(*answer.rows)};
    // Any other status is 400 or a not-found; only 400 gets the "bad range" text.
    if (answer.status == 204) return {204, "", ""};
    return {static_cast<int>(answer.status), "text/plain",
            answer.status == 400 ? "bad range" : "not found"};
  }
  return handler_(path, range);
}

}  // namespace tessary::platform
