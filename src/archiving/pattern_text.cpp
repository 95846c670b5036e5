/*
 * Applies a site rule's pattern lists to a text, compiling each pattern per call and skipping
 * those that fail, while every search spends from the shared budget.
 */
#include "archiving/pattern_text.h"

#include "common/unicode_text.h"

namespace tessary {

std::optional<std::string> regex_first_capture(const std::vector<std::string>& patterns,
                                               std::string_view text, RegexBudget& budget) {
  for (const std::string& pattern : patterns) {
    const auto regex = Regex::compile_for(pattern, text);
    if (!regex) continue;
    const auto match = regex->find(text, budget);
    if (!match) continue;
    const auto group = match->group(1);
    if (!group) continue;
    // A capture of only spaces trims to empty, so the next pattern is tried.
    const std::string_view trimmed = trim_unicode(*group);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

std::string remove_patterns(std::string_view text, const std::vector<std::string>& patterns,
                            RegexBudget& budget) {
  std::string current(text);
  for (const std::string& pattern : patterns) {
    // Compiled against the text as earlier patterns already left it.
    const auto regex = Regex::compile_for(pattern, current);
    if (!regex) continue;
    if (auto removed = regex->replace_all(current, budget, std::string_view{}))
      current = std::move(*removed);
  }
  return current;
}

}  // namespace tessary
