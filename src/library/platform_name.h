#pragma once
// Which platform a link belongs to, by its host: the display name that becomes an item's
// sourceName, and the host test behind every per-site choice.
#include <string>
#include <string_view>

namespace tessary {

// True when `host` is `domain` or a subdomain of it (byte for byte; parsed hosts are lower case).
bool host_matches(std::string_view host, std::string_view domain);
// Xiaohongshu's short-link domain under .com: a row of the platform table, and a domain of the
// Xiaohongshu cookies.
inline constexpr std::string_view kShortLinkDomain = "xhslink.com";
// The platform's display name, or the host itself without its leading "www." labels.
std::string platform_name(std::string_view host);

}  // namespace tessary
