/*
 * Reads, writes and deletes the named secrets through the credential store. Any name outside the
 * fixed list is refused before the store is touched.
 */
#include "app/secrets.h"

#include <algorithm>

#include "common/unicode_text.h"

namespace tessary {

bool is_secret_name(std::string_view name) {
  return std::find(kSecretNames.begin(), kSecretNames.end(), name) != kSecretNames.end();
}

std::optional<std::string> read_secret(platform::CredentialStore& store, std::string_view name) {
  if (!is_secret_name(name)) return std::nullopt;
  auto stored = store.read(std::string(name));
  // A failed read, an absent entry and an empty stored text all fall through to none here.
  if (!stored || !*stored || (*stored)->empty()) return std::nullopt;
  return std::move(**stored);
}

Result<void> write_secret(platform::CredentialStore& store, std::string_view name,
                          const std::optional<std::string>& value) {
  if (!is_secret_name(name)) return fail("未知的密钥名称");
  // Example: "  abc\n" is stored as "abc", while "   " trims to empty and deletes the entry
  // instead.
  const std::string_view trimmed = value ? trim_unicode(*value) : std::string_view{};
  if (!trimmed.empty()) {
    auto written = store.write(std::string(name), std::string(trimmed));
    if (!written) return fail(with_cause("无法保存到系统钥匙串", written.error()));
    return {};
  }
  return store.remove(std::string(name));
}

}  // namespace tessary
