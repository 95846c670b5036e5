#pragma once
// The sites whose posts need the user's cookies: which stored cookies go with a page request,
// chosen by the host of the item's link, and which cookies an import keeps for a site. Also which
// links have their like and comment counts read from the social-data API.
#include <optional>
#include <span>
#include <string_view>

namespace tessary {

struct CookieSite {
  std::string_view site;                      // the name the settings page sends
  std::string_view secret;                    // where its cookies are stored
  std::span<const std::string_view> domains;  // its cookies' domains, subdomains included
  bool reads_header;                          // a pasted Cookie header is accepted too
};

// The site of that exact name, none for any other.
const CookieSite* find_cookie_site(std::string_view site);

// The cookie secret for a lower-case host ("x-cookies", "instagram-cookies",
// "xiaohongshu-cookies"), or none.
std::optional<std::string_view> cookie_secret_for_host(std::string_view host);

// True for Xiaohongshu's main domain, its two short-link domains and their subdomains.
bool is_counts_host(std::string_view host);

}  // namespace tessary
