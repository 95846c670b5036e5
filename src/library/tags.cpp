/*
 * Cleans tag names by trimming them and removing their leading "#" marks.
 */
#include "library/tags.h"

#include "common/unicode_text.h"

namespace tessary {

std::vector<std::string> normalize_tags(const std::vector<std::string>& tags) {
  std::vector<std::string> out;
  for (const std::string& tag : tags) {
    std::string_view t = trim_unicode(tag);
    while (t.starts_with('#')) t.remove_prefix(1);
    if (!t.empty()) out.emplace_back(t);
  }
  return out;
}

std::string tag_name(std::string_view name) {
  std::string_view t = trim_unicode(name);
  while (t.starts_with('#')) t.remove_prefix(1);
  // The second trim turns "# travel" into "travel". normalize_tags skips this trim, so there it
  // keeps " travel" with its space.
  return std::string(trim_unicode(t));
}

}  // namespace tessary
