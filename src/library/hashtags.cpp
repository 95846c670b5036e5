#include "library/hashtags.h"

#include <array>
#include <utility>

#include "common/regex.h"
#include "common/unicode_text.h"

namespace tessary {

std::string clean_hashtags(std::string_view text) {
  // Each step works on the result of the one before; a step whose search gives up leaves the text
  // as it was before that step.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kSteps{{
      // "#topic#": content with a letter, 1 to 39 characters, no "#" or line break, not starting
      // or ending with white space, and the first "#" not glued to a letter or digit.
      {R"((?<![\p{L}\p{N}])#(?=[^#\n]*\p{L})[^#\s][^#\n]{0,38}?(?<!\s)#)", ""},
      // "#word" with a letter in it; "#123", "C#", "&#39;" and "/#/" stay.
      {R"((?<![\p{L}\p{N}_&/])#(?=[\p{N}_]*\p{L})[\p{L}\p{N}_]+)", ""},
      {R"([ \t\x{3000}]+(?=\r?\n))", ""},
      {R"((?<=\S)[ \t]{2,}(?=\S))", " "},
      {R"(\n{3,})", "\n\n"},
  }};
  std::string current(text);
  for (const auto& [pattern, replacement] : kSteps) {
    auto regex = Regex::compile_for(pattern, current);
    if (!regex) continue;
    if (auto replaced = regex->replace_all(current, replacement)) current = std::move(*replaced);
  }
  return std::string(trim_unicode(current));
}

}  // namespace tessary
