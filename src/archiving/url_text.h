#pragma once
// Image and video URLs found in page script: unescaping, the rule's rewrites, collecting.
#include <string>
#include <string_view>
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

// Appends the text unless it is empty or already in the list.
void push_unique(std::vector<std::string>& list, std::string text);

}  // namespace tessary
