#pragma once
// Image and video URLs found in page script: unescaping, the rule's rewrites, collecting.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "archiving/rules.h"
#include "common/regex.h"

namespace tessary {

// "\u002F" and "\/" to "/", "\x26amp;", "\x26" and "&amp;" to "&"; a leading "http://" made
// "https://".
std::string unescape_js(std::string_view text);

// The first rewrite whose pattern matches: its template with "$N" replaced by group N (higher
// numbers first, groups that took no part give ""). No match: the URL unchanged. The searches draw
// on the budget.
std::string apply_rewrites(const std::vector<Rewrite>& rewrites, std::string_view url,
                           RegexBudget& budget);

// Texts in the order they were first added, each once. A text is looked up in a hash set, so
// adding n texts takes time linear in n.
class UniqueTexts {
 public:
  // Appends the text unless it is empty or already there; whether it was appended.
  bool add(std::string text);
  bool contains(std::string_view text) const { return seen_.contains(text); }
  std::size_t size() const { return texts_.size(); }
  // The texts in order; the list is empty afterwards.
  std::vector<std::string> take();

 private:
  std::deque<std::string> texts_;  // stays in place as it grows: `seen_` views its texts
  std::unordered_set<std::string_view> seen_;
};

}  // namespace tessary
