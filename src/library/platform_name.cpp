/*
 * Maps a host to a platform display name by testing the table rows in order, where the first match
 * wins, and falls back to the host text.
 */
#include "library/platform_name.h"

namespace tessary {
namespace {

struct Platform {
  std::string_view domain;
  std::string_view name;
};

constexpr Platform kPlatforms[] = {
    {"xiaohongshu.com", "小红书"},
    {kShortLinkDomain, "小红书"},
    {"mp.weixin.qq.com", "微信公众号"},
    {"weibo.com", "微博"},
    {"weibo.cn", "微博"},
    {"x.com", "X"},
    {"twitter.com", "X"},
    {"instagram.com", "Instagram"},
    {"douyin.com", "抖音"},
    {"bilibili.com", "哔哩哔哩"},
    {"youtube.com", "YouTube"},
};

}  // namespace

bool host_matches(std::string_view host, std::string_view domain) {
  // The dot check keeps "notx.com" from matching "x.com", while "m.x.com" does match.
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

std::string platform_name(std::string_view host) {
  for (const auto& p : kPlatforms)
    if (host_matches(host, p.domain)) return std::string(p.name);
  while (host.starts_with("www.")) host.remove_prefix(4);
  return std::string(host);
}

}  // namespace tessary
