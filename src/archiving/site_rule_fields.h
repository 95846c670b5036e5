#pragma once
// The keys of a site rule and of the records inside it, each with the member it names, in the one
// order of the JSON form (which is also the order of the array form). A member's type says how its
// value is read.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "archiving/rules.h"

namespace tessary {

template <class Record>
using RuleMember =
    std::variant<std::string Record::*, std::optional<std::string> Record::*,
                 std::optional<std::int64_t> Record::*, std::vector<std::string> Record::*,
                 std::vector<Rewrite> Record::*, std::vector<VideoCandidate> Record::*>;

template <class Record>
struct RuleField {
  std::string_view key;
  RuleMember<Record> member;
  bool required = false;  // an object without this key is refused
};

inline constexpr std::array<RuleField<Rewrite>, 2> kRewriteFields{{
    {"pattern", &Rewrite::pattern, true},
    {"template", &Rewrite::template_, true},
}};

inline constexpr std::array<RuleField<VideoCandidate>, 2> kVideoCandidateFields{{
    {"path", &VideoCandidate::path, true},
    {"template", &VideoCandidate::template_},
}};

inline constexpr std::array<RuleField<SiteRule>, 21> kSiteRuleFields{{
    {"id", &SiteRule::id},
    {"name", &SiteRule::name},
    {"version", &SiteRule::version},
    {"hosts", &SiteRule::hosts},
    {"stateVariable", &SiteRule::stateVariable},
    {"notePaths", &SiteRule::notePaths},
    {"titlePath", &SiteRule::titlePath},
    {"textPath", &SiteRule::textPath},
    {"titleSelectors", &SiteRule::titleSelectors},
    {"textSelectors", &SiteRule::textSelectors},
    {"textRemovePatterns", &SiteRule::textRemovePatterns},
    {"imageListPath", &SiteRule::imageListPath},
    {"imageURLPaths", &SiteRule::imageURLPaths},
    {"imageRewrites", &SiteRule::imageRewrites},
    {"htmlImagePatterns", &SiteRule::htmlImagePatterns},
    {"htmlLivePhotoPatterns", &SiteRule::htmlLivePhotoPatterns},
    {"videoCandidates", &SiteRule::videoCandidates},
    {"authorNamePaths", &SiteRule::authorNamePaths},
    {"authorNameSelectors", &SiteRule::authorNameSelectors},
    {"authorNameTitlePattern", &SiteRule::authorNameTitlePattern},
    {"authorNameHTMLPatterns", &SiteRule::authorNameHTMLPatterns},
}};

}  // namespace tessary
