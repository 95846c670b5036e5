#include "shell/dispatcher.h"
#include "web/call_layer.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/runtime.h"
#include "archiving/rules.h"
#include "library/library_data.h"
#include "library/library_store.h"
#include "platform/fake/fake_app.h"
#include "settings/settings_writer.h"
#include "shell/setup_app.h"

namespace tessary {
namespace {

struct DispatchFixture : ::testing::Test {
  platform::FakeApp app;
  Runtime runtime{2};
  std::shared_ptr<AppState> state =
      make_app_state("/tmp/rules.json", nullptr, LibraryData{}, Rules{});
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

TEST_F(DispatchFixture, GetSettingsRepliesTheWholeRecordCompact) {
  auto r = call("get_settings");
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((**r).dump(), settings_json(default_settings()).dump());
  EXPECT_TRUE((**r).dump().starts_with(
      R"({"language":"system","appearance":"system","appIcon":"","skinId":"","petEnabled":true,)"));
  EXPECT_TRUE((**r).dump().ends_with(R"("syncProvider":"webdav","commentsEnabled":false})"));

  state->library_store->lock()->settings.shortcutTags = {"收件箱", "a\"b"};
  state->library_store->lock()->settings.widgetRotationMinutes = 4294967295u;
  r = call("get_settings", {{"ignored", true}});
  ASSERT_TRUE(r && *r);
  EXPECT_NE((**r).dump().find(R"("shortcutTags":["收件箱","a\"b"],)"), std::string::npos);
  EXPECT_NE((**r).dump().find(R"("widgetRotationMinutes":4294967295,)"), std::string::npos);
}

TEST(CommandArgs, ErrorTexts) {
  const Json none = Json::object();
  EXPECT_EQ(Args(none, "capture").text("text").error(),
            "invalid args `text` for command `capture`: command capture missing required key text");
  const Json null_text = {{"text", nullptr}};
  EXPECT_EQ(Args(null_text, "capture").text("text").error(),
            "invalid args `text` for command `capture`: invalid type: null, expected a string");
  const Json number_text = {{"text", 5}};
  EXPECT_EQ(
      Args(number_text, "capture").text("text").error(),
      "invalid args `text` for command `capture`: invalid type: integer `5`, expected a string");
  const Json extra = {{"id", "abc"}, {"force", true}};
  EXPECT_EQ(Args(extra, "delete_item").text("id").value(), "abc");
  const Json optional_null = {{"value", nullptr}};
  EXPECT_EQ(Args(optional_null, "set_secret").optional_text("value").value(), std::nullopt);
  EXPECT_EQ(Args(none, "set_secret").optional_text("value").value(), std::nullopt);
  const Json not_bool = {{"english", "true"}};
  EXPECT_EQ(Args(not_bool, "localize_tray").boolean("english").error(),
            "invalid args `english` for command `localize_tray`: invalid type: string \"true\", "
            "expected a boolean");
}

}  // namespace
}  // namespace tessary
