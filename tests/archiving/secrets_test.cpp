/*
 * Tests the two secret commands, secret_status and set_secret, by finding each in
 * archiving_commands() by name and running its body with the arguments wrapped in Args. The fake
 * app stands in for the credential store. Its secrets map is both what the commands write and what
 * the tests seed, and setting credential_failure makes store calls fail. The tests cover the fixed
 * set of six names, trimming on write, deletion by a blank or missing value, refusal of unknown
 * names, argument errors, store failures, and how empty stored values read back.
 */
#include "app/secrets.h"
#include "archiving/archiving_commands.h"

#include <gtest/gtest.h>

#include "app/command_spec.h"
#include "app/runtime.h"
#include "platform/fake/fake_app.h"

namespace tessary {
namespace {

struct SecretCommands : ::testing::Test {
  platform::FakeApp app;
  Runtime runtime{1};
  CommandContext ctx{app, nullptr, runtime, "main"};

  // The spec is found by name and its body run directly. An unknown name marks the test failed and
  // returns an error, so the caller can go on.
  Result<Json> call(std::string_view name, const Json& args = Json::object()) {
    for (const CommandSpec& spec : archiving_commands()) {
      if (spec.name == name) return spec.body(ctx, Args(args, spec.name));
    }
    ADD_FAILURE() << "no command " << name;
    return fail("no command");
  }
};

// Only these two specs are checked; both must be declared Runs::Async.
TEST_F(SecretCommands, BothRunOnTheRuntime) {
  for (const CommandSpec& spec : archiving_commands()) {
    if (spec.name == "secret_status" || spec.name == "set_secret") {
      EXPECT_EQ(spec.runs, Runs::Async) << spec.name;
    }
  }
}

TEST_F(SecretCommands, StatusOfAnEmptyStore) {
  auto r = call("secret_status");
  ASSERT_TRUE(r);
  // The exact dump fixes the order of the six names in the status object. Every name reads false
  // when nothing is stored.
  EXPECT_EQ(r->dump(),
            R"({"ai-key":false,"tikhub-key":false,"webdav-password":false,"x-cookies":false,)"
            R"("instagram-cookies":false,"xiaohongshu-cookies":false})");
}

TEST_F(SecretCommands, SetTrimsAndStatusReports) {
  // Trimming removes tabs, newlines and the ideographic space U+3000 as well as ASCII spaces, so
  // "sk-123" is what is stored.
  ASSERT_TRUE(call("set_secret", {{"name", "ai-key"}, {"value", " \t sk-123\u3000\n"}}));
  EXPECT_EQ(app.secrets.at("ai-key"), "sk-123");
  EXPECT_EQ(read_secret(app.credentials(), "ai-key"), "sk-123");
  auto status = call("secret_status");
  ASSERT_TRUE(status);
  EXPECT_EQ((*status)["ai-key"], true);
  EXPECT_EQ((*status)["tikhub-key"], false);
  EXPECT_EQ(status->size(), 6u);
}

TEST_F(SecretCommands, BlankOrMissingValueDeletes) {
  // Four forms mean delete: a null value, no value, an empty string, and whitespace only. Each
  // returns null, and the secret is seeded again before every form.
  const Json blanks[] = {Json{{"name", "x-cookies"}, {"value", nullptr}},
                         Json{{"name", "x-cookies"}}, Json{{"name", "x-cookies"}, {"value", ""}},
                         Json{{"name", "x-cookies"}, {"value", " \t "}}};
  for (const Json& args : blanks) {
    app.secrets["x-cookies"] = "a=1";
    auto r = call("set_secret", args);
    ASSERT_TRUE(r) << args.dump();
    EXPECT_TRUE(r->is_null());
    EXPECT_FALSE(app.secrets.contains("x-cookies")) << args.dump();
    // Deleting what is not there is no error either.
    EXPECT_TRUE(call("set_secret", args)) << args.dump();
  }
}

TEST_F(SecretCommands, UnknownNamesAreRefusedWithoutTouchingTheStore) {
  // Names must match exactly, so different case, a trailing space, an empty name or an unlisted
  // name are all refused with one message, and the store stays empty.
  for (const char* name : {"AI-KEY", "ai-key ", "", "other"}) {
    auto r = call("set_secret", {{"name", name}, {"value", "v"}});
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error(), "未知的密钥名称");
  }
  EXPECT_TRUE(app.secrets.empty());
  EXPECT_FALSE(read_secret(app.credentials(), "AI-KEY"));
}

TEST_F(SecretCommands, ArgumentErrorsAreTheReadersOwn) {
  auto no_name = call("set_secret", {{"value", "v"}});
  ASSERT_FALSE(no_name);
  // Missing or mistyped arguments fail while the arguments are read, with text naming both the
  // argument and the command.
  EXPECT_TRUE(no_name.error().starts_with("invalid args `name` for command `set_secret`"));
  auto bad_value = call("set_secret", {{"name", "ai-key"}, {"value", 3}});
  ASSERT_FALSE(bad_value);
  EXPECT_TRUE(bad_value.error().starts_with("invalid args `value` for command `set_secret`"));
}

TEST_F(SecretCommands, StoreFailures) {
  app.credential_failure = "Couldn't access platform secure storage: locked";
  auto write = call("set_secret", {{"name", "ai-key"}, {"value", "v"}});
  ASSERT_FALSE(write);
  // A failed write prefixes the store's message with the command's own text, while a failed delete
  // passes the store's message through unchanged.
  EXPECT_EQ(write.error(), "无法保存到系统钥匙串：Couldn't access platform secure storage: locked");
  auto remove = call("set_secret", {{"name", "ai-key"}, {"value", nullptr}});
  ASSERT_FALSE(remove);
  EXPECT_EQ(remove.error(), "Couldn't access platform secure storage: locked");
  // Reading never fails: a failing store reads as nothing stored.
  auto status = call("secret_status");
  ASSERT_TRUE(status);
  EXPECT_EQ((*status)["ai-key"], false);
}

TEST_F(SecretCommands, LongValuesAreNotCapped) {
  // The Secret Service has no size limit; long Cookie headers must fit.
  const std::string cookie(5000, 'c');
  ASSERT_TRUE(call("set_secret", {{"name", "xiaohongshu-cookies"}, {"value", cookie}}));
  // A 5000-byte value is stored and read back whole.
  EXPECT_EQ(read_secret(app.credentials(), "xiaohongshu-cookies"), cookie);
}

TEST_F(SecretCommands, EmptyStoredValueReadsAsNone) {
  // A stored empty string counts as nothing stored, both for read_secret and for the status.
  app.secrets["tikhub-key"] = "";
  EXPECT_FALSE(read_secret(app.credentials(), "tikhub-key"));
  EXPECT_EQ((*call("secret_status"))["tikhub-key"], false);
  app.secrets["tikhub-key"] = " spaced ";
  EXPECT_EQ(read_secret(app.credentials(), "tikhub-key"), " spaced ");  // no trimming on read
}

}  // namespace
}  // namespace tessary
