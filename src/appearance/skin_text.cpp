/*
 * Picks a skin's text for a language tag, falling back step by step, and measures names and
 * descriptions in characters rather than bytes for their limits of 60 and 200.
 */
#include "appearance/skin_text.h"

#include <algorithm>

#include "common/unicode_text.h"

namespace tessary {
namespace {

const std::string* find(const LocalizedTexts& texts, const std::string& key) {
  auto it = texts.find(key);
  return it == texts.end() ? nullptr : &it->second;
}

}  // namespace

// For example, "zh_CN" against the keys {"zh"} misses as "zh_CN", misses again as "zh-CN", and
// then matches "zh". A present but empty map returns the fallback at once.
std::string localized_text(std::string_view fallback, const std::optional<LocalizedTexts>& texts,
                           std::string_view language) {
  if (!texts || texts->empty()) return std::string(fallback);
  std::string tag(language);
  if (const auto* hit = find(*texts, tag)) return *hit;
  std::ranges::replace(tag, '_', '-');
  if (const auto* hit = find(*texts, tag)) return *hit;
  // For a tag with no "-", find gives npos and substr keeps the whole tag, so this only repeats
  // the previous lookup.
  if (const auto* hit = find(*texts, tag.substr(0, tag.find('-')))) return *hit;
  return std::string(fallback);
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  // Steps by the length that utf8_char_length reports at each position, so a multi-byte character
  // counts once.
  for (std::size_t at = 0; at < text.size(); at += utf8_char_length(text, at)) ++count;
  return count;
}

bool is_valid_skin_name(std::string_view name) {
  // Blankness is judged on the trimmed text, but the length on the text as given.
  return !trim_unicode(name).empty() && char_count(name) <= 60;
}

bool longer_than_200(const std::optional<std::string>& text) {
  return text && char_count(*text) > 200;
}

// An absent map is valid; otherwise a single bad entry in any language makes the whole map
// invalid.
bool localized_names_invalid(const std::optional<LocalizedTexts>& names) {
  if (!names) return false;
  return std::ranges::any_of(*names,
                             [](const auto& entry) { return !is_valid_skin_name(entry.second); });
}

bool localized_descriptions_invalid(const std::optional<LocalizedTexts>& descriptions) {
  if (!descriptions) return false;
  return std::ranges::any_of(*descriptions,
                             [](const auto& entry) { return char_count(entry.second) > 200; });
}

}  // namespace tessary
