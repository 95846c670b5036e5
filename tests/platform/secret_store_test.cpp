// The Secret Service store against a real keyring. Run under a session bus with an unlocked
// gnome-keyring, e.g.
//   dbus-run-session -- bash -c 'echo -n test | gnome-keyring-daemon --unlock --components=secrets
//                                >/dev/null; platform_tests --gtest_filter=SecretService*'
// Without a session bus the tests skip.
#include "platform/linux/secret_store.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/secrets.h"

namespace tessary {
namespace {

struct SecretService : ::testing::Test {
  std::unique_ptr<platform::CredentialStore> store;
  void SetUp() override {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) GTEST_SKIP() << "no session bus";
    store = platform::make_secret_service_store();
    // Never touch a keyring that already holds this program's secrets (a developer's own
    // session): these tests belong in a throw-away session.
    for (std::string_view name : kSecretNames) {
      if (read_secret(*store, name)) {
        store.reset();
        GTEST_SKIP() << "the keyring already holds Tessary secrets; run under dbus-run-session";
      }
    }
    for (std::string_view name : kSecretNames)
      ASSERT_TRUE(write_secret(*store, name, std::nullopt));
  }
  void TearDown() override {
    if (!store) return;
    for (std::string_view name : kSecretNames) (void)write_secret(*store, name, std::nullopt);
  }
  std::vector<std::string> set_names() {
    std::vector<std::string> out;
    for (std::string_view name : kSecretNames) {
      if (read_secret(*store, name)) out.emplace_back(name);
    }
    return out;
  }
};

TEST_F(SecretService, SetReadTrimDelete) {
  EXPECT_TRUE(set_names().empty());
  ASSERT_TRUE(write_secret(*store, "ai-key", "  sk-live-123\t"));
  EXPECT_EQ(read_secret(*store, "ai-key"), "sk-live-123");
  ASSERT_TRUE(write_secret(*store, "ai-key", "sk-replaced"));
  EXPECT_EQ(read_secret(*store, "ai-key"), "sk-replaced");
  ASSERT_TRUE(write_secret(*store, "webdav-password", "pässwörd 密码"));
  EXPECT_EQ(read_secret(*store, "webdav-password"), "pässwörd 密码");
  EXPECT_EQ(set_names(), (std::vector<std::string>{"ai-key", "webdav-password"}));
  ASSERT_TRUE(write_secret(*store, "ai-key", " \t "));
  EXPECT_FALSE(read_secret(*store, "ai-key"));
  ASSERT_TRUE(write_secret(*store, "ai-key", std::nullopt));  // nothing left to delete: fine
  EXPECT_EQ(set_names(), std::vector<std::string>{"webdav-password"});
}

TEST_F(SecretService, AllSixNamesAreSeparateItems) {
  for (std::string_view name : kSecretNames) {
    ASSERT_TRUE(write_secret(*store, name, "value of " + std::string(name)));
  }
  for (std::string_view name : kSecretNames) {
    EXPECT_EQ(read_secret(*store, name), "value of " + std::string(name));
  }
  EXPECT_EQ(set_names().size(), 6u);
}

TEST_F(SecretService, LongCookieHeaderFits) {
  std::string cookies;
  while (cookies.size() < 8000) cookies += "name" + std::to_string(cookies.size()) + "=value; ";
  cookies += "last=1";
  ASSERT_TRUE(write_secret(*store, "xiaohongshu-cookies", cookies));
  EXPECT_EQ(read_secret(*store, "xiaohongshu-cookies"), cookies);
}

TEST_F(SecretService, EmptyStoredValueReadsAsNone) {
  ASSERT_TRUE(store->write("tikhub-key", ""));
  EXPECT_FALSE(read_secret(*store, "tikhub-key"));
}

}  // namespace
}  // namespace tessary
