// The Secret Service store against a real keyring. Run under a session bus with an unlocked
// gnome-keyring, e.g.
//   dbus-run-session -- bash -c 'echo -n test | gnome-keyring-daemon --unlock --components=secrets
//                                >/dev/null; platform_tests --gtest_filter=SecretService*'
// Without a session bus the tests skip.
#include "platform/linux/secret_store.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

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

// A collection of its own made the default one for a test, with a password the test knows (through
// gnome-keyring's interface for that), so that the test can lock it and unlock it again without a
// prompt and never touches the login keyring. The default alias goes back at the end.
class OwnDefaultCollection {
 public:
  static constexpr const char* kPassword = "tessary-test";

  OwnDefaultCollection() {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariant* opened =
        call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
             g_variant_new("(sv)", "plain", g_variant_new_string("")));
    if (!opened) return;
    g_variant_get(opened, "(vo)", nullptr, &session_);
    g_variant_unref(opened);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
                          g_variant_new_string("Tessary test"));
    GVariant* created = call(
        "/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
        "CreateWithMasterPassword", g_variant_new("(a{sv}@(oayays))", &properties, password()));
    if (!created) return;
    g_variant_get(created, "(o)", &collection_);
    g_variant_unref(created);
    GVariant* alias = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                           "ReadAlias", g_variant_new("(s)", "default"));
    if (!alias) return;
    g_variant_get(alias, "(o)", &old_default_);
    g_variant_unref(alias);
    ready_ = set_default(collection_);
  }

  ~OwnDefaultCollection() {
    if (old_default_) set_default(old_default_);
    if (collection_) {
      if (GVariant* r = call(collection_, "org.freedesktop.Secret.Collection", "Delete", nullptr))
        g_variant_unref(r);
    }
    g_free(collection_);
    g_free(old_default_);
    g_free(session_);
    if (bus_) g_object_unref(bus_);
  }

  bool ready() const { return ready_; }

  // No default collection at all, as in a fresh home before the login keyring is made.
  bool drop_default() { return set_default("/"); }

  bool lock() {
    const char* paths[] = {collection_, nullptr};
    GVariant* r = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
                       g_variant_new("(^ao)", paths));
    if (r) g_variant_unref(r);
    return r != nullptr;
  }

  bool unlock() {
    GVariant* r = call(
        "/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
        "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", collection_, password()));
    if (r) g_variant_unref(r);
    return r != nullptr;
  }

  // Takes the bus name of the keyring's system prompter, so that no unlock prompt can be shown
  // (and none waits for an answer on the test's display): the keyring then treats the prompt as
  // dismissed. False when another prompter holds the name.
  bool take_prompter() {
    GVariant* r = call_bus("RequestName", g_variant_new("(su)", kPrompter, 4u));  // do not queue
    guint32 answer = 0;
    if (r) g_variant_get(r, "(u)", &answer);
    if (r) g_variant_unref(r);
    return answer == 1;  // primary owner
  }

  void release_prompter() {
    if (GVariant* r = call_bus("ReleaseName", g_variant_new("(s)", kPrompter))) g_variant_unref(r);
  }

 private:
  static constexpr const char* kPrompter = "org.gnome.keyring.SystemPrompter";

  GVariant* password() const {
    return g_variant_new(
        "(o@ay@ays)", session_, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kPassword, std::strlen(kPassword), 1),
        "text/plain");
  }

  bool set_default(const char* path) {
    GVariant* r = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SetAlias",
                       g_variant_new("(so)", "default", path));
    if (r) g_variant_unref(r);
    return r != nullptr;
  }

  GVariant* call(const char* path, const char* interface, const char* method, GVariant* args) {
    if (!bus_) {
      if (args) g_variant_unref(g_variant_ref_sink(args));
      return nullptr;
    }
    return g_dbus_connection_call_sync(bus_, "org.freedesktop.secrets", path, interface, method,
                                       args, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
                                       nullptr);
  }

  GVariant* call_bus(const char* method, GVariant* args) {
    return g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", method, args, nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
  }

  GDBusConnection* bus_ = nullptr;
  gchar* session_ = nullptr;
  gchar* collection_ = nullptr;
  gchar* old_default_ = nullptr;
  bool ready_ = false;
};

TEST_F(SecretService, AKeyringThatCannotTakeTheKeyRefusesWithASentenceAndKeepsTheOldValue) {
  // The keyring's default collection locked, or none at all (a fresh home before the login
  // keyring is made); in neither can a prompt be answered.
  for (const bool locked : {true, false}) {
    OwnDefaultCollection keyring;
    if (!keyring.ready()) GTEST_SKIP() << "not a gnome-keyring Secret Service";
    ASSERT_TRUE(write_secret(*store, "ai-key", "sk-old"));
    ASSERT_TRUE(locked ? keyring.lock() : keyring.drop_default());
    if (!keyring.take_prompter()) GTEST_SKIP() << "a keyring prompter runs on this bus";
    auto refused = write_secret(*store, "ai-key", "sk-new");
    keyring.release_prompter();
    ASSERT_FALSE(refused) << locked;
    EXPECT_EQ(refused.error(), "无法保存到系统钥匙串：钥匙串已锁定，或解锁被取消") << locked;
    if (locked) {
      ASSERT_TRUE(keyring.unlock());
    }
    EXPECT_EQ(read_secret(*store, "ai-key"), "sk-old") << locked;
  }
}

}  // namespace
}  // namespace tessary
