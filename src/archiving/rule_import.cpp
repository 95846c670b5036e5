#include "archiving/rule_import.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "archiving/html_document.h"
#include "archiving/rules_document.h"
#include "archiving/site_rules_files.h"
#include "common/regex.h"
#include "common/unicode_text.h"

namespace tessary {
namespace {

constexpr std::string_view kNeedsIdAndHosts = "每条规则都需要 id 和 hosts";

Result<std::string> read_text_file(const std::filesystem::path& path) {
  const auto cannot_read = [](std::string_view cause) {
    return fail(with_cause("无法读取文件", cause));
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return cannot_read(std::error_code(errno, std::generic_category()).message());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return cannot_read(std::error_code(errno, std::generic_category()).message());
  std::string text = std::move(buffer).str();
  if (!is_valid_utf8(text)) return cannot_read("stream did not contain valid UTF-8");
  return text;
}

const SortedJson& id_of(const SortedJson& site) {
  static const SortedJson null_id;
  if (!site.is_object()) return null_id;
  auto found = site.find("id");
  return found == site.end() ? null_id : *found;
}

// The user file's sites; `read` tells whether the file was there as a valid rules document.
struct UserSites {
  std::vector<SortedJson> raw;
  std::vector<SiteRule> sites;
  bool read = false;
};

UserSites user_sites(const std::filesystem::path& rules_path) {
  auto user = load_user_rules(rules_path);
  if (!user) return {};
  return UserSites{std::move(user->raw_sites), std::move(user->sites), true};
}

// Writes the user file and swaps in the effective set built from what it now holds.
Result<void> save_and_swap(const std::filesystem::path& rules_path, UserSites user,
                           SiteRules& site_rules) {
  if (auto saved = save_user_rules(rules_path, user.raw, user.read); !saved) return saved;
  Rules written;
  written.sites = std::move(user.sites);
  written.raw_sites = std::move(user.raw);
  Rules rebuilt = merge_builtin_rules(std::move(written));
  {
    auto rules = site_rules.lock();
    std::swap(*rules, rebuilt);
  }
  return {};  // the old set goes here, outside the lock
}

Result<void> check_patterns(const SiteRule& site, const std::vector<std::string>& patterns) {
  for (const std::string& pattern : patterns) {
    auto compiled = Regex::compile_checked(pattern);
    if (!compiled) return fail(with_cause(site.id + " 的正则表达式无效", compiled.error()));
  }
  return {};
}

}  // namespace

bool rule_ids_differ(const SortedJson& a, const SortedJson& b) {
  return id_of(a) != id_of(b);
}

Result<void> check_site_rule(const SiteRule& site) {
  if (trim_unicode(site.id).empty() || site.hosts.empty()) {
    return fail(std::string(kNeedsIdAndHosts));
  }
  for (const auto* list : {&site.textRemovePatterns, &site.htmlImagePatterns,
                           &site.htmlLivePhotoPatterns, &site.authorNameHTMLPatterns}) {
    if (auto checked = check_patterns(site, *list); !checked) return checked;
  }
  if (site.authorNameTitlePattern) {
    if (auto checked = check_patterns(site, {*site.authorNameTitlePattern}); !checked) {
      return checked;
    }
  }
  for (const Rewrite& rewrite : site.imageRewrites) {
    if (auto checked = check_patterns(site, {rewrite.pattern}); !checked) return checked;
  }
  for (const auto* list : {&site.titleSelectors, &site.textSelectors, &site.authorNameSelectors}) {
    for (const std::string& selector : *list) {
      if (!selector_list_parses(selector)) {
        return fail(with_cause(site.id + " 的选择器无效", selector));
      }
    }
  }
  return {};
}

Result<std::size_t> import_rules(const std::filesystem::path& file,
                                 const std::filesystem::path& rules_path, SiteRules& site_rules) {
  auto text = read_text_file(file);
  if (!text) return fail(std::move(text.error()));
  auto document = parse_rules_json(*text);
  if (!document) return fail(std::move(document.error()));
  for (const SiteRule& site : document->sites) {
    if (auto checked = check_site_rule(site); !checked) return fail(std::move(checked.error()));
  }
  UserSites user = user_sites(rules_path);
  for (std::size_t i = 0; i < document->raw_sites.size(); ++i) {
    SortedJson& imported = document->raw_sites[i];
    for (std::size_t j = user.raw.size(); j-- > 0;) {
      if (rule_ids_differ(user.raw[j], imported)) continue;
      user.raw.erase(user.raw.begin() + static_cast<std::ptrdiff_t>(j));
      user.sites.erase(user.sites.begin() + static_cast<std::ptrdiff_t>(j));
    }
    user.raw.push_back(std::move(imported));
    user.sites.push_back(document->sites[i]);
  }
  if (auto saved = save_and_swap(rules_path, std::move(user), site_rules); !saved) {
    return fail(saved.error());
  }
  return document->sites.size();
}

Result<void> remove_rule(std::string_view id, const std::filesystem::path& rules_path,
                         SiteRules& site_rules) {
  UserSites user = user_sites(rules_path);
  for (std::size_t j = user.raw.size(); j-- > 0;) {
    const SortedJson& site_id = id_of(user.raw[j]);
    if (!site_id.is_string() || site_id.get_ref<const std::string&>() != id) continue;
    user.raw.erase(user.raw.begin() + static_cast<std::ptrdiff_t>(j));
    user.sites.erase(user.sites.begin() + static_cast<std::ptrdiff_t>(j));
  }
  if (auto saved = save_and_swap(rules_path, std::move(user), site_rules); !saved) {
    return fail(saved.error());
  }
  return {};
}

}  // namespace tessary
