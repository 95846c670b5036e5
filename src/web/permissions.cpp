/*
 * Decides whether a window may call a shell operation and whether the opener may open a URL, both
 * by wildcard patterns. resolved_permissions builds the fixed table, where each operation lists
 * grants for the main or pet window for local pages, and an opener scope of mail, phone and web
 * links.
 */
#include "web/permissions.h"

#include <fmt/format.h>
#include <algorithm>

#include "web/wildcard.h"

namespace tessary {

bool UrlScope::allows(std::string_view url) const {
  const auto matches = [&](const std::string& pattern) { return wildcard_match(pattern, url); };
  // A URL that matches no allow pattern is refused even when the deny list is empty.
  return std::ranges::any_of(allow, matches) && std::ranges::none_of(deny, matches);
}

bool Permissions::granted(std::string_view operation, std::string_view window_label,
                          PageOrigin origin) const {
  auto it = table_.find(operation);
  // An operation absent from the table is refused for every window and origin.
  if (it == table_.end()) return false;
  return std::ranges::any_of(it->second, [&](const Grant& grant) {
    return grant.origin == origin &&
           std::ranges::any_of(grant.windows, [&](const std::string& pattern) {
             return wildcard_match(pattern, window_label);
           });
  });
}

Permissions resolved_permissions() {
  const Grant main{{"main"}, {}, PageOrigin::Local};
  const Grant pet{{"pet"}, {}, PageOrigin::Local};
  Permissions::Table table{
      {"plugin:event|listen", {main, pet}},
      {"plugin:event|unlisten", {main, pet}},
      {"plugin:window|start_dragging", {main, pet}},
      {"plugin:window|toggle_maximize", {main, pet}},
      {"plugin:window|outer_position", {main, pet}},
      {"plugin:window|set_theme", {main}},
      {"plugin:window|set_position", {pet}},
      {"plugin:deep-link|get_current", {main}},
      {"plugin:dialog|open", {main}},
      {"plugin:dialog|save", {main}},
      {"plugin:dialog|message", {main}},
      {"plugin:opener|open_url", {main}},
      {"plugin:opener|reveal_item_in_dir", {main}},
  };
  // The deny list is empty, so any URL that begins with one of these schemes passes.
  UrlScope opener{{"mailto:*", "tel:*", "http://*", "https://*"}, {}};
  return Permissions(std::move(table), std::move(opener));
}

std::string not_allowed_text(std::string_view operation, std::string_view window_label) {
  return fmt::format("{} not allowed on window `{}`", operation, window_label);
}

std::string url_not_allowed_text(std::string_view url) {
  return fmt::format("not allowed to open url {}", url);
}

}  // namespace tessary
