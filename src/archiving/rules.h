#pragma once
// Site rules: where, in a fetched page of one site, a post's title, text, author and media are
// found.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "archiving/sorted_json.h"

namespace tessary {

// An image URL rewrite: the first match of `pattern` becomes `template_` with "$N" filled in.
struct Rewrite {
  std::string pattern;
  std::string template_;
  bool operator==(const Rewrite&) const = default;
};

// A candidate path of a note's video URL; "$0" in the template stands for the value found.
struct VideoCandidate {
  std::string path;
  std::optional<std::string> template_;
  bool operator==(const VideoCandidate&) const = default;
};

// One site's rule, in the key order of its JSON form (also the order of its array form).
struct SiteRule {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::int64_t> version;
  std::vector<std::string> hosts;
  std::optional<std::string> stateVariable;
  std::vector<std::string> notePaths;
  std::optional<std::string> titlePath;
  std::optional<std::string> textPath;
  std::vector<std::string> titleSelectors;
  std::vector<std::string> textSelectors;
  std::vector<std::string> textRemovePatterns;
  std::optional<std::string> imageListPath;
  std::vector<std::string> imageURLPaths;
  std::vector<Rewrite> imageRewrites;
  std::vector<std::string> htmlImagePatterns;
  std::vector<std::string> htmlLivePhotoPatterns;
  std::vector<VideoCandidate> videoCandidates;
  std::vector<std::string> authorNamePaths;
  std::vector<std::string> authorNameSelectors;
  std::optional<std::string> authorNameTitlePattern;
  std::vector<std::string> authorNameHTMLPatterns;
  bool operator==(const SiteRule&) const = default;
};

// The effective rule set. `sites` and `raw_sites` are parallel: the JSON value each site was read
// from, with every member it had, stands at the same index.
struct Rules {
  std::vector<std::string> interstitial_hosts;
  std::vector<SiteRule> sites;
  std::vector<SortedJson> raw_sites;
  std::vector<std::string> imported_ids;  // the user file's ids, in file order
  std::int64_t version = 0;
};

// Keeps, in order and in place, the sites of two parallel lists (raw sites and sites) whose index
// `keep(i)` says yes to; `keep` is asked once per index, in order, before that index moves.
template <class Keep>
void keep_sites(std::vector<SortedJson>& raw, std::vector<SiteRule>& sites, Keep keep) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    if (!keep(i)) continue;
    if (kept != i) {
      raw[kept] = std::move(raw[i]);
      sites[kept] = std::move(sites[i]);
    }
    ++kept;
  }
  raw.erase(raw.begin() + static_cast<std::ptrdiff_t>(kept), raw.end());
  sites.erase(sites.begin() + static_cast<std::ptrdiff_t>(kept), sites.end());
}

// Moves the sites of `more` to the end of `raw` and `sites`.
inline void append_sites(std::vector<SortedJson>& raw, std::vector<SiteRule>& sites,
                         std::vector<SortedJson>&& more_raw, std::vector<SiteRule>&& more) {
  if (sites.empty()) {
    raw = std::move(more_raw);
    sites = std::move(more);
    return;
  }
  raw.insert(raw.end(), std::make_move_iterator(more_raw.begin()),
             std::make_move_iterator(more_raw.end()));
  sites.insert(sites.end(), std::make_move_iterator(more.begin()),
               std::make_move_iterator(more.end()));
}

}  // namespace tessary
