#include "archiving/site_rules_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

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
  for (std::size_t i = 0; i < user_rules->sites.size(); ++i) {
    SiteRule& site = user_rules->sites[i];
    for (std::size_t j = 0; j < merged.sites.size(); ++j) {
      if (merged.sites[j].id == site.id) {
        merged.sites.erase(merged.sites.begin() + static_cast<std::ptrdiff_t>(j));
        merged.raw_sites.erase(merged.raw_sites.begin() + static_cast<std::ptrdiff_t>(j));
        break;
      }
    }
    merged.imported_ids.push_back(site.id);
    merged.sites.insert(merged.sites.begin(), std::move(site));
    merged.raw_sites.insert(merged.raw_sites.begin(), std::move(user_rules->raw_sites[i]));
  }
  return merged;
}

}  // namespace tessary
