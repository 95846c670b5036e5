#include "archiving/rule_import.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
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

// The key two raw sites share exactly when their ids are equal (the ids are texts or null).
std::string id_key(const SortedJson& site) {
  return id_of(site).dump(-1, ' ', false, SortedJson::error_handler_t::replace);
}

// Writes the user file and swaps in the effective set built from what it now holds; the archive
// tasks that read the old set keep it until they are done.
Result<void> save_and_swap(const std::filesystem::path& rules_path, UserSites user,
                           SiteRules& site_rules) {
  if (auto saved = save_user_rules(rules_path, user.raw, user.read); !saved) return saved;
  Rules written;
  written.sites = std::move(user.sites);
  written.raw_sites = std::move(user.raw);
  site_rules.replace(merge_builtin_rules(std::move(written)));
  return {};
}

// The user's sites with the imported ones added in file order, each replacing every earlier site
// of its id (also one imported before it from the same file).
void add_sites(UserSites& user, Rules& document) {
  std::vector<std::string> keys;
  keys.reserve(document.raw_sites.size());
  std::unordered_map<std::string_view, std::size_t> last_of_id;  // views into keys
  last_of_id.reserve(document.raw_sites.size());
  for (std::size_t i = 0; i < document.raw_sites.size(); ++i) {
    last_of_id[keys.emplace_back(id_key(document.raw_sites[i]))] = i;
  }
  keep_sites(user.raw, user.sites,
             [&](std::size_t j) { return !last_of_id.contains(id_key(user.raw[j])); });
  keep_sites(document.raw_sites, document.sites,
             [&](std::size_t i) { return last_of_id.at(keys[i]) == i; });
  append_sites(user.raw, user.sites, std::move(document.raw_sites), std::move(document.sites));
}

// The patterns and selectors already found good in one check of many sites: a repeated text is
// compiled or parsed once.
struct CheckedTexts {
  std::unordered_set<std::string> patterns;
  std::unordered_set<std::string> selectors;
};

Result<void> check_patterns(const SiteRule& site, const std::vector<std::string>& patterns,
                            CheckedTexts& checked) {
  for (const std::string& pattern : patterns) {
    if (checked.patterns.contains(pattern)) continue;
    auto compiled = Regex::compile_checked(pattern);
    if (!compiled) return fail(with_cause(site.id + " 的正则表达式无效", compiled.error()));
    checked.patterns.insert(pattern);
  }
  return {};
}

Result<void> check_site(const SiteRule& site, CheckedTexts& checked) {
  if (trim_unicode(site.id).empty() || site.hosts.empty()) {
    return fail(std::string(kNeedsIdAndHosts));
  }
  for (const auto* list : {&site.textRemovePatterns, &site.htmlImagePatterns,
                           &site.htmlLivePhotoPatterns, &site.authorNameHTMLPatterns}) {
    if (auto ok = check_patterns(site, *list, checked); !ok) return ok;
  }
  if (site.authorNameTitlePattern) {
    if (auto ok = check_patterns(site, {*site.authorNameTitlePattern}, checked); !ok) return ok;
  }
  for (const Rewrite& rewrite : site.imageRewrites) {
    if (auto ok = check_patterns(site, {rewrite.pattern}, checked); !ok) return ok;
  }
  for (const auto* list : {&site.titleSelectors, &site.textSelectors, &site.authorNameSelectors}) {
    for (const std::string& selector : *list) {
      if (checked.selectors.contains(selector)) continue;
      if (!selector_list_parses(selector)) {
        return fail(with_cause(site.id + " 的选择器无效", selector));
      }
      checked.selectors.insert(selector);
    }
  }
  return {};
}

}  // namespace

Result<void> check_site_rule(const SiteRule& site) {
  CheckedTexts checked;
  return check_site(site, checked);
}

Result<std::size_t> import_rules(const std::filesystem::path& file,
                                 const std::filesystem::path& rules_path, SiteRules& site_rules) {
  auto text = read_text_file(file);
  if (!text) return fail(std::move(text.error()));
  auto document = parse_rules_json(*text);
  if (!document) return fail(std::move(document.error()));
  CheckedTexts checked;
  for (const SiteRule& site : document->sites) {
    if (auto ok = check_site(site, checked); !ok) return fail(std::move(ok.error()));
  }
  const std::size_t count = document->sites.size();
  const auto writing = site_rules.writing();
  UserSites user = user_sites(rules_path);
  add_sites(user, *document);
  if (auto saved = save_and_swap(rules_path, std::move(user), site_rules); !saved) {
    return fail(saved.error());
  }
  return count;
}

Result<void> remove_rule(std::string_view id, const std::filesystem::path& rules_path,
                         SiteRules& site_rules) {
  const auto writing = site_rules.writing();
  UserSites user = user_sites(rules_path);
  keep_sites(user.raw, user.sites, [&](std::size_t j) {
    const SortedJson& site_id = id_of(user.raw[j]);
    return !site_id.is_string() || site_id.get_ref<const std::string&>() != id;
  });
  if (auto saved = save_and_swap(rules_path, std::move(user), site_rules); !saved) {
    return fail(saved.error());
  }
  return {};
}

}  // namespace tessary
