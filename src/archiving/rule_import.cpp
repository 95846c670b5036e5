#include "archiving/rule_import.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <unordered_map>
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
  std::unordered_map<std::string, std::size_t> last_of_id;
  for (std::size_t i = 0; i < document.raw_sites.size(); ++i) {
    last_of_id[id_key(document.raw_sites[i])] = i;
  }
  UserSites merged{{}, {}, user.read};
  merged.raw.reserve(user.raw.size() + document.raw_sites.size());
  merged.sites.reserve(user.raw.size() + document.raw_sites.size());
  for (std::size_t j = 0; j < user.raw.size(); ++j) {
    if (last_of_id.contains(id_key(user.raw[j]))) continue;
    merged.raw.push_back(std::move(user.raw[j]));
    merged.sites.push_back(std::move(user.sites[j]));
  }
  for (std::size_t i = 0; i < document.raw_sites.size(); ++i) {
    if (last_of_id.at(id_key(document.raw_sites[i])) != i) continue;
    merged.raw.push_back(std::move(document.raw_sites[i]));
    merged.sites.push_back(std::move(document.sites[i]));
  }
  user = std::move(merged);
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
  UserSites kept{{}, {}, user.read};
  for (std::size_t j = 0; j < user.raw.size(); ++j) {
    const SortedJson& site_id = id_of(user.raw[j]);
    if (site_id.is_string() && site_id.get_ref<const std::string&>() == id) continue;
    kept.raw.push_back(std::move(user.raw[j]));
    kept.sites.push_back(std::move(user.sites[j]));
  }
  user = std::move(kept);
  if (auto saved = save_and_swap(rules_path, std::move(user), site_rules); !saved) {
    return fail(saved.error());
  }
  return {};
}

}  // namespace tessary
