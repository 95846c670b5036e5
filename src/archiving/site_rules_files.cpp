#include "archiving/site_rules_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "archiving/builtin_rules.h"
#include "archiving/rules_document.h"
#include "common/unicode_text.h"
#include "platform/atomic_file.h"

namespace tessary {
namespace {

// An existing file that is no valid rules document may be the user's own work: move it aside
// under a free name rather than overwrite or delete it.
Result<void> keep_invalid_file_aside(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)) ||
      load_user_rules(path)) {
    return {};
  }
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = path;
    aside += n == 1 ? std::string(".invalid") : ".invalid-" + std::to_string(n);
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    std::filesystem::rename(path, aside, ec);
    if (ec) return fail(ec.message());
    return {};
  }
  return fail(std::make_error_code(std::errc::file_exists).message());
}

}  // namespace

std::optional<Rules> load_user_rules(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(text.data(), size) || in.peek() != std::char_traits<char>::eof()) {
    return std::nullopt;
  }
  if (!is_valid_utf8(text)) return std::nullopt;
  auto rules = parse_rules_json(text);
  if (!rules) return std::nullopt;
  return std::move(*rules);
}

Result<void> save_user_rules(const std::filesystem::path& path,
                             const std::vector<SortedJson>& raw_sites, bool file_known_valid) {
  const auto aside = file_known_valid ? Result<void>{} : keep_invalid_file_aside(path);
  if (raw_sites.empty()) {
    // Nothing left to keep: remove the file, ignoring every failure. An invalid file that could
    // not be moved aside stays where it is.
    if (aside) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
    return {};
  }
  if (!aside) return fail(aside.error());
  // {"sites": [...], "version": 1} as the JSON writer indents it, each site written in place
  // rather than copied into a document first.
  std::string text = "{\n  \"sites\": [\n";
  try {
    for (std::size_t i = 0; i < raw_sites.size(); ++i) {
      if (i) text += ",\n";
      const std::string site = raw_sites[i].dump(2);
      // A written JSON value holds line breaks only between its tokens.
      std::size_t from = 0;
      for (std::size_t at = site.find('\n'); at != std::string::npos;
           from = at + 1, at = site.find('\n', from)) {
        text += "    ";
        text.append(site, from, at + 1 - from);
      }
      text += "    ";
      text.append(site, from);
    }
  } catch (const SortedJson::exception& e) {
    return fail(e.what());
  }
  text += "\n  ],\n  \"version\": 1\n}";
  if (auto written = platform::write_file_atomically(path, text); !written) {
    return fail(written.error().reason());
  }
  return {};
}

Rules merge_builtin_rules(std::optional<Rules> user_rules) {
  auto builtin = parse_rules_json(builtin_rules_json());
  if (!builtin) {
    std::fprintf(stderr, "fatal: the built-in site rules do not read: %s\n",
                 builtin.error().c_str());
    std::abort();
  }
  Rules merged = std::move(*builtin);
  if (!user_rules) return merged;
  // Each user site, in file order, goes in front and displaces the first site of its id: an
  // earlier user site of that id, else the built-in one. So the last user site of each id stays,
  // later ones first, and each id drops its first built-in site.
  std::vector<SiteRule>& user = user_rules->sites;
  std::vector<SortedJson>& user_raw = user_rules->raw_sites;
  merged.imported_ids.reserve(user.size());
  for (const SiteRule& site : user) merged.imported_ids.push_back(site.id);
  std::unordered_map<std::string_view, std::size_t> last_of_id;  // views into imported_ids
  last_of_id.reserve(user.size());
  for (std::size_t i = 0; i < user.size(); ++i) last_of_id[merged.imported_ids[i]] = i;
  keep_sites(user_raw, user,
             [&](std::size_t i) { return last_of_id.at(merged.imported_ids[i]) == i; });
  std::reverse(user_raw.begin(), user_raw.end());
  std::reverse(user.begin(), user.end());
  std::unordered_set<std::string_view> displaced;  // views into imported_ids
  keep_sites(merged.raw_sites, merged.sites, [&](std::size_t j) {
    auto user_site = last_of_id.find(merged.sites[j].id);
    return user_site == last_of_id.end() || !displaced.insert(user_site->first).second;
  });
  append_sites(user_raw, user, std::move(merged.raw_sites), std::move(merged.sites));
  merged.sites = std::move(user);
  merged.raw_sites = std::move(user_raw);
  return merged;
}

}  // namespace tessary
