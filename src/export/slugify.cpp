#include "export/slugify.h"

#include <unicode/uchar.h>

#include "common/unicode_text.h"

namespace tessary {
namespace {

constexpr std::size_t kMaxSlugChars = 40;

// Letters and digits of any script: the Alphabetic property, or a number of category Nd, Nl, No.
bool is_slug_char(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) return true;
  const auto category = u_charType(code);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

bool is_separator(char32_t c) {
  return c == U'-' || c == U'_' || c == U'\u00B7' ||
         u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

}  // namespace

std::string slugify(std::string_view title) {
  std::string slug;
  std::size_t chars = 0;
  bool after_dash = false;
  for (std::size_t at = 0; at < title.size() && chars < kMaxSlugChars;) {
    const std::size_t len = utf8_char_length(title, at);
    // An ill-formed sequence (a stray byte, an overlong form, a surrogate) is no character to keep.
    const char32_t c =
        is_valid_utf8(title.substr(at, len)) ? decode_utf8_char(title, at, len) : U'\uFFFD';
    if (is_slug_char(c)) {
      slug.append(title.substr(at, len));
      ++chars;
      after_dash = false;
    } else if (is_separator(c) && !after_dash) {
      slug.push_back('-');
      ++chars;
      after_dash = true;
    }
    at += len;
  }
  const std::size_t begin = slug.find_first_not_of("-_");
  if (begin == std::string::npos) return "item";
  const std::size_t end = slug.find_last_not_of("-_");
  return slug.substr(begin, end - begin + 1);
}

}  // namespace tessary
