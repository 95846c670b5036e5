/*
 * Decides how each command result reaches its page: errors pass their text through, small JSON
 * texts go inline, and large ones are parked on the loopback server and answered by address.
 */
#include "platform/page_reply.h"

#include <cstdio>
#include <utility>

#include "common/raw_json.h"

namespace tessary::platform {

PageReply PageReplies::route(Result<Json> result) {
  if (!result) return {PageReply::Form::Error, std::move(result.error())};
  std::string text = json_reply_text(std::move(*result));
  // The threshold is inclusive: exactly 262144 bytes counts as large, while one byte less stays
  // text.
  if (text.size() < kLargeReplyMinBytes) return {PageReply::Form::Text, std::move(text)};
  if (server_) return {PageReply::Form::Address, server_->keep_reply(std::move(text))};
  // exchange lets only the first large reply, on whichever thread, print the notice; later ones go
  // inline silently.
  if (!told_inline_.exchange(true)) {
    std::fprintf(stderr,
                 "tessary: the loopback server is not running: large replies go to the page "
                 "with their call, more slowly\n");
  }
  return {PageReply::Form::Text, std::move(text)};
}

ReplyChannel PageReplies::channel(std::function<void(PageReply)> answer) {
  return ReplyChannel([this, answer = std::move(answer)](Result<Json> result) {
    answer(route(std::move(result)));
  });
}

}  // namespace tessary::platform
