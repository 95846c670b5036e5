#pragma once
// The six named secrets (API keys, the WebDAV password, per-site cookies), kept in the system
// credential store and nowhere else.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/credential_store.h"

namespace tessary {

inline constexpr std::array<std::string_view, 6> kSecretNames = {
    "ai-key",    "tikhub-key",        "webdav-password",
    "x-cookies", "instagram-cookies", "xiaohongshu-cookies"};

bool is_secret_name(std::string_view name);

// The stored text, none when the name is unknown, nothing (or an empty text) is stored, or the
// store fails.
std::optional<std::string> read_secret(platform::CredentialStore& store, std::string_view name);

// Stores the value trimmed of white space, or deletes the entry when the value is none or blank.
// Errors: "未知的密钥名称", "无法保存到系统钥匙串：{store's text}", or the store's text of a failed
// delete.
Result<void> write_secret(platform::CredentialStore& store, std::string_view name,
                          const std::optional<std::string>& value);

}  // namespace tessary
