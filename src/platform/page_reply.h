#pragma once
// How a command's reply travels to the page that called: most as JSON text with the call's answer;
// a large one kept on the loopback server, the page answered with the address it reads the text
// from (handing a large text across on the window's thread holds the window up for seconds).
// Without a loopback server a large reply goes with the answer like any other, more slowly.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "platform/invocation.h"
#include "platform/loopback_server.h"

namespace tessary::platform {

// Replies at least this long are kept on the loopback server.
inline constexpr std::size_t kLargeReplyMinBytes = 256 * 1024;

// What the page's call is answered with.
struct PageReply {
  enum class Form { Text, Address, Error };
  Form form = Form::Text;
  // The reply's JSON text, the address to read it from, or the error text.
  std::string text;
  bool operator==(const PageReply&) const = default;
};

class PageReplies {
 public:
  // `server` may be null: the loopback server did not start.
  explicit PageReplies(LoopbackServer* server) : server_(server) {}

  // The answer for one reply (a raw reply's text is moved, not copied). The first large reply
  // without a loopback server says so on stderr. Safe to call from any thread.
  PageReply route(Result<Json> result);
  // A channel whose reply reaches `answer` routed.
  ReplyChannel channel(std::function<void(PageReply)> answer);

 private:
  LoopbackServer* server_;
  std::atomic<bool> told_inline_ = false;
};

}  // namespace tessary::platform
