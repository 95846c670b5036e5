#pragma once
// The connection test of the settings page: checks an address, a user name and a password against
// the server with one PROPFIND of the base folder.
#include <string_view>

#include "common/result.h"
#include "net/http_client.h"
#include "platform/credential_store.h"

namespace tessary {

inline constexpr std::string_view kLocalHttpsHint =
    "连接失败：如果这是仅支持 HTTP 的局域网 WebDAV 服务，请将地址改为 http:// 开头。局域网 HTTP "
    "不加密，请仅在可信网络使用。";

// Tests with the typed password (trimmed), or with the stored one when none is typed, and stores a
// typed password (deleting the stored one when it is blank) only once the test succeeded: a failed
// test leaves the stored password as it was. `options` are the HTTP client's test options.
Result<void> test_webdav(platform::CredentialStore& store, std::string_view address,
                         std::string_view username, std::string_view password,
                         HttpClientOptions options = {});

}  // namespace tessary
