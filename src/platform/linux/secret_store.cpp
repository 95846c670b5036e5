#include "platform/linux/secret_store.h"

#include <libsecret/secret.h>

#include <string>

namespace tessary::platform {
namespace {

constexpr const char* kService = "com.tolvereen.tessary.desktop";

// Items are matched by their attributes only, so entries written by other builds of the program
// under the same service and account are found as well.
const SecretSchema* schema() {
  static const SecretSchema kSchema = {"com.tolvereen.tessary.desktop.Secret",
                                       SECRET_SCHEMA_DONT_MATCH_NAME,
                                       {
                                           {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       },
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
  return &kSchema;
}

// Takes the error's message and frees it.
std::string take_message(GError* error) {
  std::string text = error && error->message ? error->message : "unknown Secret Service error";
  if (error) g_error_free(error);
  return text;
}

// The keyring would not take the item: its collection stayed locked (the unlock prompt was
// cancelled or could not be shown), or the login keyring it names was never made (its creation
// prompt was cancelled). libsecret gives these as the service's own terse D-Bus errors.
bool keyring_refused(const GError* error) {
  return g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ||
         g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT);
}

class SecretServiceStore final : public CredentialStore {
 public:
  Result<std::optional<std::string>> read(const std::string& name) override {
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(
        schema(), nullptr, &error, "service", kService, "account", name.c_str(), nullptr);
    if (error) return fail(take_message(error));
    if (!value) return std::optional<std::string>{};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string text(bytes ? bytes : "", bytes ? length : 0);
    secret_value_unref(value);
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
      return fail("Data is not UTF-8 encoded");
    }
    return std::optional<std::string>(std::move(text));
  }

  Result<void> write(const std::string& name, const std::string& secret) override {
    GError* error = nullptr;
    const std::string label = "Tessary: " + name;
    // The value goes as its exact bytes, so no character of it can cut it short.
    SecretValue* value =
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error, "service",
        kService, "account", name.c_str(), nullptr);
    secret_value_unref(value);
    if (error && keyring_refused(error)) {
      g_error_free(error);
      return fail("钥匙串已锁定，或解锁被取消");
    }
    if (error) return fail(take_message(error));
    if (!stored) return fail("Platform secure storage failure: the item was not stored");
    return {};
  }

  Result<void> remove(const std::string& name) override {
    GError* error = nullptr;
    // FALSE without an error means there was nothing to delete, which is fine.
    secret_password_clear_sync(schema(), nullptr, &error, "service", kService, "account",
                               name.c_str(), nullptr);
    if (error) return fail(take_message(error));
    return {};
  }
};

}  // namespace

std::unique_ptr<CredentialStore> make_secret_service_store() {
  return std::make_unique<SecretServiceStore>();
}

}  // namespace tessary::platform
