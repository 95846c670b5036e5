#pragma once
// A site rule's regular expressions over text: the first capture, deletion of matches. Their
// searches draw on the budget given. Patterns that do not compile are skipped; nothing is reported.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/regex.h"

namespace tessary {

// Group 1 of the first match of the first pattern where it is not blank, trimmed; only the first
// match of each pattern is looked at.
std::optional<std::string> regex_first_capture(const std::vector<std::string>& patterns,
                                               std::string_view text, RegexBudget& budget);

// Every match of each pattern deleted, the patterns one after the other. A pattern whose search
// gives up leaves the text as it was before that pattern.
std::string remove_patterns(std::string_view text, const std::vector<std::string>& patterns,
                            RegexBudget& budget);

}  // namespace tessary
