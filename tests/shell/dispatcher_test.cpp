#include "shell/dispatcher.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_app.h"
#include "shell/app_state.h"
#include "shell/runtime.h"

namespace tessary {
namespace {

struct DispatchFixture : ::testing::Test {
  platform::FakeApp app;
  Runtime runtime{2};
  std::shared_ptr<AppState> state =
      std::make_shared<AppState>("/tmp/rules.json", nullptr, LibraryData{}, Rules{});
  CommandContext ctx{app, state, runtime, "main"};

  // Calls a command and waits for its one reply.
  std::optional<Result<Json>> call(std::string name, Json args = Json::object()) {
    std::mutex m;
    std::condition_variable cv;
    std::optional<Result<Json>> got;
    Invocation inv{std::move(name), std::move(args), "main", ReplyChannel([&](Result<Json> r) {
                     std::lock_guard l(m);
                     got = std::move(r);
                     cv.notify_all();
                   })};
    if (!handle_invoke(ctx, std::move(inv))) return std::nullopt;
    std::unique_lock l(m);
    cv.wait_for(l, std::chrono::seconds(10), [&] { return got.has_value(); });
    return got;
  }
};

TEST_F(DispatchFixture, UnknownNamesAreNotTaken) {
  for (const char* name : {"Capture", "capture ", "capture_link", "GET_SYNC_STATUS", ""}) {
    EXPECT_FALSE(call(name).has_value()) << name;
    EXPECT_EQ(command_not_found(name), std::string("Command ") + name + " not found");
  }
}

TEST_F(DispatchFixture, SyncStatusBeforeAnyPass) {
  auto r = call("get_sync_status", {{"extra", 1}});
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((**r).dump(), R"({"running":false,"lastSuccess":null,"error":null})");
}

}  // namespace
}  // namespace tessary
