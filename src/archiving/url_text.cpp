/*
 * Turns script-escaped media URLs into plain https ones, rewrites them by the first matching rule,
 * and gathers them once each in first-seen order; UniqueTexts' set views strings held in its
 * deque.
 */
#include "archiving/url_text.h"

#include <fmt/format.h>

#include <array>
#include <iterator>

#include "archiving/text_cleanup.h"

namespace tessary {

std::string unescape_js(std::string_view text) {
  static constexpr std::array<Replacement, 5> kEscapes{{
      {"\\u002F", "/"},
      {"\\/", "/"},
      {"\\x26amp;", "&"},
      {"\\x26", "&"},
      {"&amp;", "&"},
  }};
  std::string current = replace_in_order(text, kEscapes);
  if (current.starts_with("http://")) current.replace(0, 7, "https://");
  return current;
}

std::string apply_rewrites(const std::vector<Rewrite>& rewrites, std::string_view url,
                           RegexBudget& budget) {
  for (const Rewrite& rewrite : rewrites) {
    const auto regex = Regex::compile(rewrite.pattern);
    // A pattern that fails to compile is skipped.
    if (!regex) continue;
    const auto match = regex->find(url, budget);
    if (!match) continue;
    std::string result = rewrite.template_;
    // Counting down replaces "$12" before "$1", so "$1" cannot eat its front; group 0 is the whole
    // match.
    for (std::uint32_t n = regex->group_count(); n-- > 0;) {
      const std::string marker = fmt::format("${}", n);
      if (result.find(marker) == std::string::npos) continue;
      result = replace_every(result, marker, match->group(n).value_or(std::string_view{}));
    }
    return result;
  }
  return std::string(url);
}

bool UniqueTexts::add(std::string text) {
  if (text.empty() || seen_.contains(text)) return false;
  seen_.insert(texts_.emplace_back(std::move(text)));
  return true;
}

std::vector<std::string> UniqueTexts::take() {
  // The set views the deque's strings, so it is emptied before they are moved out.
  seen_.clear();
  std::vector<std::string> list(std::make_move_iterator(texts_.begin()),
                                std::make_move_iterator(texts_.end()));
  texts_.clear();
  return list;
}

}  // namespace tessary
