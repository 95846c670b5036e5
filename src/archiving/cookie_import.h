#pragma once
// Importing a site's browser cookies for archiving: the lines of a Netscape cookies.txt export, or
// a copied Cookie request header, filtered to the site and stored as its cookie secret.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archiving/cookie_choice.h"
#include "common/result.h"
#include "platform/credential_store.h"

namespace tessary {

struct CookiePair {
  std::string_view name;
  std::string_view value;
  bool operator==(const CookiePair&) const = default;
};

// The cookies of a cookies.txt text, in line order: lines of seven or more TAB-separated fields
// (domain, subdomains flag, path, secure flag, expiry, name, value) whose domain, without leading
// dots and in lower case, is one of `domains` or under one, and whose expiry is 0 (a session
// cookie) or after `now` (Unix seconds). A "#HttpOnly_" prefix is dropped; other lines that begin
// with "#" are comments. An expiry that is no decimal integer counts as 0.
std::vector<CookiePair> read_netscape_cookies(std::string_view text,
                                              std::span<const std::string_view> domains,
                                              std::int64_t now);

// The next piece of a Cookie header from `rest` on: split at ";", trimmed of white space, and kept
// only when it holds "=" and does not begin with it (the piece stays whole). `rest` moves past it;
// none when no piece is left.
std::optional<std::string_view> next_cookie_pair(std::string_view& rest);
// Every piece `next_cookie_pair` gives, in order.
std::vector<std::string_view> parse_cookie_header(std::string_view header);

// Stores the site's cookies found in `text` (when it is not blank) or else in the file at `path`,
// joined as "name=value; name=value", in place of the site's stored cookies, and gives how many
// were stored. A cookie whose name or value holds a control character is left out. Errors:
// "请粘贴或选择 Cookies", "无法读取文件：{reason}", "不支持的网站",
// "没有找到可用的 Cookies，请确认内容来自对应网站且未过期", or `write_secret`'s; a failure
// stores nothing.
Result<std::size_t> import_cookies(platform::CredentialStore& store, std::string_view site,
                                   const std::optional<std::string>& text,
                                   const std::optional<std::string>& path);

}  // namespace tessary
