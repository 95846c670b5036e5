/*
 * Tests how call results reach the page. PageReplies sends a success below kLargeReplyMinBytes of
 * JSON inline as text. From that size on, it gives the text to the loopback server to keep and
 * sends the address. Errors go as text whatever their length, and with no server, large results go
 * inline with a single warning on stderr.
 */
#include "platform/page_reply.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/raw_json.h"
#include "platform/fake/fake_app.h"
#include "web/call_layer.h"
#include "web/permissions.h"

namespace tessary {
namespace platform {
// Lets gtest print a PageReply in failure messages as its form number, the first 40 characters of
// its text and its size.
void PrintTo(const PageReply& r, std::ostream* out) {
  *out << static_cast<int>(r.form) << ": " << r.text.substr(0, 40) << " (" << r.text.size()
       << " bytes)";
}
}  // namespace platform

namespace {

using platform::PageReply;

// A loopback server that keeps what it is given under the address "kept:<n>".
struct KeepingServer final : platform::LoopbackServer {
  const std::string& base_url() const override { return base; }
  // Each kept text gets "kept:" plus its 1-based position, so the first is "kept:1" and the second
  // "kept:2".
  std::string keep_reply(std::string text) override {
    kept.push_back(std::move(text));
    return "kept:" + std::to_string(kept.size());
  }
  std::string base = "http://127.0.0.1:1/secret";
  std::vector<std::string> kept;
};

// `length` bytes of JSON text: a string.
std::string json_of_length(std::size_t length) {
  // Two quotes plus length-2 x's make exactly length bytes, so length must be at least 2.
  return '"' + std::string(length - 2, 'x') + '"';
}

TEST(PageReplies, OnlyARawReplyFromTheThresholdOnIsKept) {
  KeepingServer server;
  platform::PageReplies replies(&server);
  const std::size_t at = platform::kLargeReplyMinBytes;
  struct Case {
    const char* what;
    Result<Json> result;
    PageReply expected;
  };
  const std::string below = json_of_length(at - 1);
  const std::string large = json_of_length(at);
  // A Json value counts by its serialized size: below without its quotes serializes back to below,
  // one byte short, so it stays text. The one made from large reaches the threshold and is kept.
  // Object keys keep their given order.
  const Case cases[] = {
      {"a small value", Json{{"b", 1}, {"a", 2}}, {PageReply::Form::Text, R"({"b":1,"a":2})"}},
      {"a raw text a byte short", raw_json(below), {PageReply::Form::Text, below}},
      {"a value a byte short",
       Json(below.substr(1, below.size() - 2)),
       {PageReply::Form::Text, below}},
      {"a raw text at the threshold", raw_json(large), {PageReply::Form::Address, "kept:1"}},
      {"a value at the threshold",
       Json(large.substr(1, large.size() - 2)),
       {PageReply::Form::Address, "kept:2"}},
      {"an error, however long",
       fail(std::string(at, 'e')),
       {PageReply::Form::Error, std::string(at, 'e')}},
  };
  for (const Case& c : cases) EXPECT_EQ(replies.route(c.result), c.expected) << c.what;
  ASSERT_EQ(server.kept.size(), 2u);
  // A raw text and a value of the same size both hand the server the same serialized text.
  EXPECT_TRUE(server.kept[0] == large && server.kept[1] == large);
}

// Without a loopback server a large reply reaches the page whole with its call, through the call
// layer as the shell wires it, and stderr says so once.
TEST(PageReplies, WithoutALoopbackServerLargeRepliesGoWithTheirCall) {
  platform::FakeApp app;
  ASSERT_TRUE(app.create({.label = "main", .page = "index.html", .title = "Tessary"}));
  const Permissions permissions = resolved_permissions();
  const std::string key = "0123456789abcdef0123456789abcdef";
  const std::string large = "[" + json_of_length(platform::kLargeReplyMinBytes) + "]";
  // The handler answers list_items with a raw reply at the threshold, which a running server would
  // keep.
  CallLayer calls(app, permissions, key, {}, [&](Invocation inv) {
    if (inv.command != "list_items") return false;
    inv.reply.send(raw_json(large));
    return true;
  });
  platform::PageReplies replies(nullptr);
  std::vector<PageReply> answers;
  ::testing::internal::CaptureStderr();
  // Two large replies, but the expected stderr holds the message once, so it is given only the
  // first time.
  for (int i = 0; i < 2; ++i) {
    calls.handle(PageCall{key, "list_items", Json::object(), "main",
                          "tessary-app://localhost/index.html",
                          replies.channel([&](PageReply r) { answers.push_back(std::move(r)); })});
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answers, (std::vector<PageReply>(2, {PageReply::Form::Text, large})));
  EXPECT_EQ(err,
            "tessary: the loopback server is not running: large replies go to the page with "
            "their call, more slowly\n");
}

}  // namespace
}  // namespace tessary
