#pragma once
// The names and descriptions of a skin: their length and blank rules and the pick by language.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// Language tag to text, as a manifest's localizedNames or localizedDescriptions holds them.
using LocalizedTexts = std::map<std::string, std::string>;

// The text for `language`: the tag as given, then with "_" made "-", then the part before the
// first "-"; the default when there is no map or no key matches.
std::string localized_text(std::string_view fallback, const std::optional<LocalizedTexts>& texts,
                           std::string_view language);

std::size_t char_count(std::string_view text);
// A name: not blank after trimming, at most 60 characters.
bool is_valid_skin_name(std::string_view name);
bool longer_than_200(const std::optional<std::string>& text);
bool localized_names_invalid(const std::optional<LocalizedTexts>& names);
bool localized_descriptions_invalid(const std::optional<LocalizedTexts>& descriptions);

}  // namespace tessary
