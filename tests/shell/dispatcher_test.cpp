/*
 * Tests command dispatch through call_command and handle_invoke on a fake application with an
 * empty library. call_command answers none for a name it does not know and otherwise a result: a
 * JSON reply or an error text. The tested commands ignore extra argument keys. Errors for missing
 * or wrongly typed arguments come from Args, with the command and key in the text. A command run
 * on the main thread learns the calling window from the invocation's own label.
 */
#include "shell/dispatcher.h"
#include "web/call_layer.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/runtime.h"
#include "archiving/rules.h"
#include "library/library_data.h"
#include "library/library_store.h"
#include "platform/fake/fake_app.h"
#include "platform/invocation.h"
#include "settings/settings_writer.h"
#include "shell/setup_app.h"
#include "support/command_harness.h"

namespace tessary {
namespace {

struct DispatchFixture : ::testing::Test {
  platform::FakeApp app;
  Runtime runtime{2};
  std::shared_ptr<AppState> state =
      make_app_state(app, "/tmp/rules.json", nullptr, LibraryData{}, Rules{});
  // Every call made through this fixture carries "main" as its calling window.
  CommandContext ctx{app, state, runtime, "main"};

  std::optional<Result<Json>> call(std::string name, Json args = Json::object()) {
    return call_command(ctx, std::move(name), std::move(args));
  }
};

TEST_F(DispatchFixture, UnknownNamesAreNotTaken) {
  // Names match exactly, so a different case, a trailing space, an unlisted name or the empty name
  // is not taken.
  for (const char* name : {"Capture", "capture ", "capture_link", "GET_SYNC_STATUS", ""}) {
    EXPECT_FALSE(call(name).has_value()) << name;
    EXPECT_EQ(command_not_found(name), std::string("Command ") + name + " not found");
  }
}

TEST_F(DispatchFixture, SyncStatusBeforeAnyPass) {
  // The extra key is ignored; before any sync pass the status is not running, with no last success
  // and no error.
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
  // The largest 32-bit unsigned value must be written as a plain integer. The non-ASCII tag is
  // written as it is, and the embedded quote gets a backslash.
  state->library_store->lock()->settings.widgetRotationMinutes = 4294967295u;
  r = call("get_settings", {{"ignored", true}});
  ASSERT_TRUE(r && *r);
  EXPECT_NE((**r).dump().find(R"("shortcutTags":["收件箱","a\"b"],)"), std::string::npos);
  EXPECT_NE((**r).dump().find(R"("widgetRotationMinutes":4294967295,)"), std::string::npos);
}

TEST_F(DispatchFixture, RuntimeCommandsAnswerOnceTheirTaskRan) {
  // The value is trimmed before it reaches the secret store, so the fake holds "sk-1", and the
  // reply is JSON null.
  auto set = call("set_secret", {{"name", "ai-key"}, {"value", "  sk-1  "}});
  ASSERT_TRUE(set && *set) << (set ? set->error() : "unknown");
  EXPECT_EQ(**set, Json(nullptr));
  EXPECT_EQ(app.secrets.at("ai-key"), "sk-1");

  auto status = call("secret_status");
  ASSERT_TRUE(status && *status);
  EXPECT_EQ((**status)["ai-key"], true);
  EXPECT_EQ((**status)["webdav-password"], false);

  // A name outside the known secret names is refused. A missing name gives exactly the error Args
  // produces for that key.
  auto refused = call("set_secret", {{"name", "no-such-key"}, {"value", "x"}});
  ASSERT_TRUE(refused && !*refused);
  EXPECT_EQ(refused->error(), "未知的密钥名称");
  auto missing = call("set_secret", {{"value", "x"}});
  ASSERT_TRUE(missing && !*missing);
  EXPECT_EQ(missing->error(), Args(Json::object(), "set_secret").text("name").error());
}

// The program hands each invocation in with a context that views the invocation's own label: a
// command on the main thread still knows the window that called it.
TEST_F(DispatchFixture, MainThreadCommandsKnowTheCallingWindow) {
  ASSERT_TRUE(app.create(platform::WindowSpec{.label = "pet", .page = "pet.html"}));
  app.next_menu_choice = 0;
  std::optional<Result<Json>> reply;
  Invocation inv{"choose_from_pet_menu",
                 {{"entries", Json::array({Json{{"action", "hide"}, {"label", "Hide"}}})}},
                 "pet",
                 ReplyChannel([&](Result<Json> r) { reply = std::move(r); })};
  // The context takes the invocation's label "pet", so the menu opens over the pet window. The
  // reply arrives through the channel's callback, and choice 0 picks the first entry's action.
  ASSERT_TRUE(handle_invoke(CommandContext{app, state, runtime, inv.window_label}, std::move(inv)));
  ASSERT_TRUE(reply && *reply) << (reply ? reply->error() : "no reply");
  EXPECT_EQ(**reply, Json("hide"));
  ASSERT_EQ(app.menus_shown.size(), 1u);
  EXPECT_EQ(app.menus_shown[0].first, "pet");
}

TEST(CommandArgs, ErrorTexts) {
  const Json none = Json::object();
  EXPECT_EQ(Args(none, "capture").text("text").error(),
            "invalid args `text` for command `capture`: command capture missing required key text");
  // A key present with null is a type error for a required text, while optional_text treats both
  // null and absence as no value.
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
