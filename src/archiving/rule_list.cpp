/*
 * Turns the effective rule set into the JSON list the pages show, naming each rule through
 * rule_display_name.
 */
#include "archiving/rule_list.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace tessary {
namespace {

// Fallback names for five built-in ids, used only when a rule has no name of its own.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kDisplayNames{{
    {"x", "X / Twitter"},
    {"weibo", "微博"},
    {"wechat", "微信"},
    {"instagram", "Instagram"},
    {"xiaohongshu", "小红书"},
}};

}  // namespace

std::string rule_display_name(const SiteRule& site) {
  if (site.name) return *site.name;
  for (const auto& [id, name] : kDisplayNames) {
    if (id == site.id) return std::string(name);
  }
  return site.id;
}

Json rule_list(const Rules& rules) {
  Json list = Json::array();
  for (const SiteRule& site : rules.sites) {
    Json info = Json::object();
    info["id"] = site.id;
    info["name"] = rule_display_name(site);
    info["version"] = site.version.value_or(rules.version);
    // Linear search: true when the id appears among the user file's ids.
    info["imported"] = std::ranges::find(rules.imported_ids, site.id) != rules.imported_ids.end();
    info["hosts"] = site.hosts;
    list.push_back(std::move(info));
  }
  return list;
}

}  // namespace tessary
