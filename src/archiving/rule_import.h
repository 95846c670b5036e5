#pragma once
// Adding the sites of a rules file to the user's rules, and removing them again. Both rewrite
// parser-rules.json and then swap in the effective set rebuilt from it.
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "app/app_state.h"
#include "archiving/rules.h"
#include "common/result.h"

namespace tessary {

// The checks a site must pass before it is stored: an id and hosts, patterns that compile,
// selectors that parse. Errors: "每条规则都需要 id 和 hosts", "{id} 的正则表达式无效：{engine}",
// "{id} 的选择器无效：{selector}".
Result<void> check_site_rule(const SiteRule& site);

// Reads the file, checks every site, appends them to the user file (replacing sites of the same
// id) and swaps in the new effective set. Gives the number of sites in the file.
Result<std::size_t> import_rules(const std::filesystem::path& file,
                                 const std::filesystem::path& rules_path, SiteRules& site_rules);

// Removes every user site of the id, rewrites (or deletes) the user file and swaps in the new set.
Result<void> remove_rule(std::string_view id, const std::filesystem::path& rules_path,
                         SiteRules& site_rules);

}  // namespace tessary
