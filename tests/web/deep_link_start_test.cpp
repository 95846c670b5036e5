#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_app.h"
#include "web/call_layer.h"

namespace tessary {
namespace {

constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// The links the program was started with go to the first page that asks, so that a reloaded page
// does not capture them again.
TEST(DeepLinkStart, StartLinksAreHandedOutOnce) {
  platform::FakeApp app;
  ASSERT_TRUE(app.create({.label = "main", .page = "index.html", .title = "Tessary"}));
  const Permissions permissions = resolved_permissions();
  const std::vector<std::string> links{"tessary://capture?url=https%3A%2F%2Fa.test%2F1",
                                       "tessary://clipboard?text=hi"};
  CallLayer calls(app, permissions, kKey, links, nullptr);
  auto current = [&] {
    std::optional<Result<Json>> got;
    calls.handle({kKey, "plugin:deep-link|get_current", nullptr, "main",
                  "tessary-app://localhost/index.html",
                  ReplyChannel([&](Result<Json> r) { got = std::move(r); })});
    EXPECT_TRUE(got && *got);
    return got && *got ? **got : Json();
  };
  EXPECT_EQ(current(), Json(links));
  EXPECT_EQ(current(), Json(nullptr));
  EXPECT_EQ(current(), Json(nullptr));
}

}  // namespace
}  // namespace tessary
