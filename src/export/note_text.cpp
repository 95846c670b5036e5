/*
 * Provides the small text helpers shared by the note formats: YAML quoting, Unicode lower-casing
 * with ICU's root locale, the lower-case extension of a path, a display title and a whole-second
 * UTC time stamp.
 */
#include "export/note_text.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <chrono>

#include "common/unicode_text.h"

namespace tessary {

std::string yaml_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // U+2028 is three bytes in UTF-8. The next three bytes are compared with it, and `at`
        // skips the two extra ones. Every other byte, including parts of other characters, is
        // copied unchanged.
        if (text.substr(at, 3) == "\u2028") {
          out.push_back(' ');
          at += 2;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string lower_case_text(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale applies no language-specific case rules.
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::string image_extension(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // ".gitignore", "..", and a name without a dot give "jpg", while "photo." gives the empty text.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return "jpg";
  const std::string_view extension = name.substr(dot + 1);
  if (!is_valid_utf8(extension)) return "jpg";
  return lower_case_text(extension);
}

std::string display_title(std::string_view title) {
  const std::string_view trimmed = trim_unicode(title);
  if (trimmed.empty()) return "未命名收藏";
  return std::string(trimmed);
}

std::string format_rfc3339(Timestamp t) {
  using namespace std::chrono;
  // Flooring also goes down before 1970, so half a second before the epoch prints as
  // 1969-12-31T23:59:59Z.
  const auto seconds = floor<std::chrono::seconds>(t);
  const auto day = floor<days>(seconds);
  const year_month_day date{day};
  // `hh_mm_ss` splits the seconds since that day's midnight.
  const hh_mm_ss<std::chrono::seconds> time{seconds - day};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count());
}

}  // namespace tessary
