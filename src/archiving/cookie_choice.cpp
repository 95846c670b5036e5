#include "archiving/cookie_choice.h"

#include "library/platform_name.h"

namespace tessary {
namespace {

constexpr std::string_view kXDomains[] = {"x.com", "twitter.com"};
constexpr std::string_view kInstagramDomains[] = {"instagram.com"};
// The main site, then its short-link domains under .cn and .com.
constexpr std::string_view kXiaohongshuDomains[] = {"xiaohongshu.com", "xhslink.cn", kShortLinkDomain};

// A link's host is tried against the domains in this order.
constexpr CookieSite kCookieSites[] = {
    {"x", "x-cookies", kXDomains, false},
    {"instagram", "instagram-cookies", kInstagramDomains, true},
    {"xiaohongshu", "xiaohongshu-cookies", kXiaohongshuDomains, true},
};

}  // namespace

const CookieSite* find_cookie_site(std::string_view site) {
  for (const CookieSite& entry : kCookieSites) {
    if (entry.site == site) return &entry;
  }
  return nullptr;
}

std::optional<std::string_view> cookie_secret_for_host(std::string_view host) {
  for (const CookieSite& entry : kCookieSites) {
    for (std::string_view domain : entry.domains) {
      if (host_matches(host, domain)) return entry.secret;
    }
  }
  return std::nullopt;
}

bool is_counts_host(std::string_view host) {
  for (std::string_view domain : kXiaohongshuDomains) {
    if (host_matches(host, domain)) return true;
  }
  return false;
}

}  // namespace tessary
