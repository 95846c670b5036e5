/*
 * Finds the first web link in free text, trims it where prose takes over, and returns it only if
 * parse_url accepts it, in its serialized form.
 */
#include "library/link.h"

#include "common/percent_encoding.h"
#include "url/url.h"

namespace tessary {
namespace {

// The listed code points and U+2000–U+200A end a link.
bool ends_link(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case U'"':
    case U'<':
    case U'>':
    case 0xFF0C:  // ，
    case 0x3002:  // 。
    case 0x300C:
    case 0x300D:  // 「 」
    case 0x3011:  // 】
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool trails_link(char32_t c) {
  return c == U')' || c == U',' || c == U'.' || c == 0xFF09;
}

}  // namespace

std::optional<std::string> extract_link(std::string_view text) {
  std::size_t start = text.find("http://");
  if (start == std::string_view::npos) start = text.find("https://");
  if (start == std::string_view::npos) return std::nullopt;
  std::u32string rest = utf8_to_code_points(text.substr(start));
  std::size_t end = 0;
  while (end < rest.size() && !ends_link(rest[end])) ++end;
  while (end > 0 && trails_link(rest[end - 1])) --end;
  std::string candidate;
  for (std::size_t i = 0; i < end; ++i) append_utf8(candidate, rest[i]);
  auto url = parse_url(candidate);
  if (!url) return std::nullopt;
  return url->serialize();
}

}  // namespace tessary
