#pragma once
// A media server for tests that opens no socket: a fixed base address, and requests made by
// calling `get` with a full URL, answered by the handler as the real server would, or from the
// kept replies.
#include <string>

#include "platform/kept_row_replies.h"
#include "platform/media_server.h"
#include "platform/streamed_replies.h"

namespace tessary::platform {

class FakeMediaServer final : public MediaServer {
 public:
  explicit FakeMediaServer(MediaHandler handler);

  const std::string& base_url() const override { return base_url_; }
  std::string keep_reply(std::string text) override;
  std::string keep_rows_reply(MarkedJson reply) override;

  // A URL under the base gets the handler's answer for the path after it, or what it asks of a
  // kept reply; any other URL 404.
  SchemeResponse get(const std::string& url, const std::string& range = "");

 private:
  MediaHandler handler_;
  std::string base_url_ = "http://127.0.0.1:1/fake-media";
  StreamedReplies replies_;
  KeptRowReplies row_replies_;
};

}  // namespace tessary::platform
