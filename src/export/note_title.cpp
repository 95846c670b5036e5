/*
 * Derives an imported note's title, then strips image-only lines and a leading title heading from
 * its body. `each_line` visits the lines until its visitor returns false, which lets the title
 * search stop at the first hit.
 */
#include "export/note_title.h"

#include "common/unicode_text.h"
#include "export/file_kind.h"

namespace tessary {
namespace {

template <class Visit>
void each_line(std::string_view text, Visit&& visit) {
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = text.find('\n', at);
    // The piece after the last line feed is also visited, so "a\n" visits "a" and then "".
    if (!visit(text.substr(at, end == std::string_view::npos ? end : end - at))) return;
    if (end == std::string_view::npos) return;
    at = end + 1;
  }
}

}  // namespace

std::string imported_note_title(const ImportedNote& note) {
  if (note.title) {
    const std::string_view title = trim_unicode(*note.title);
    if (!title.empty()) return std::string(title);
  }
  std::optional<std::string> found;
  each_line(note.body, [&](std::string_view line) {
    const std::string_view trimmed = trim_unicode(line);
    // "# " needs its space, so "#x" and "## x" are not headings. A lone "#" is too short.
    if (trimmed.size() >= 2 && trimmed.starts_with("# ")) {
      found = std::string(trimmed.substr(2));
      return false;
    }
    return true;
  });
  if (found) return *found;
  each_line(note.body, [&](std::string_view line) {
    const std::string_view trimmed = trim_unicode(line);
    if (trimmed.empty()) return true;
    found = std::string(first_chars(trimmed, 40));
    return false;
  });
  if (found) return *found;
  const std::string_view name = file_name(note.path);
  const std::size_t dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  // For "trip/day/index.md" the title is "day".
  if (stem == "index") return std::string(file_name(parent_folder(note.path)));
  return std::string(stem);
}

std::string imported_note_text(const Regex& image_only_line, std::string body,
                               std::string_view title) {
  // `replace_all` runs only after a match, and a failed replacement keeps the body unchanged.
  if (image_only_line.find(body)) {
    if (std::optional<std::string> without_images = image_only_line.replace_all(body, "")) {
      body = std::move(*without_images);
    }
  }
  std::string_view text = body;
  while (std::size_t n = space_length_at(text, 0)) text.remove_prefix(n);
  const std::string heading = "# " + std::string(title);
  // Only a heading right at the start is cut. With title "Trip", "# Trip\n\nDay one" becomes "Day
  // one".
  if (text.starts_with(heading)) text.remove_prefix(heading.size());
  text = trim_unicode(text);
  // The kept part moved to the front of the body's own storage.
  const std::size_t from = static_cast<std::size_t>(text.data() - body.data());
  const std::size_t length = text.size();
  body.erase(0, from);
  body.resize(length);
  return body;
}

}  // namespace tessary
