/*
 * Reads one archive file as a note. HTML is first reduced to text and all line ends become "\n".
 * An optional front-matter block between "---" lines is then split off and its fields copied into
 * an `ImportedNote`, and the rest becomes the body. `note_is_kept` later decides which parsed
 * notes the import takes. `parse_note_date` tries RFC 3339 first and falls back to a bare calendar
 * date.
 */
#include "export/note_file.h"

#include <chrono>

#include "common/unicode_text.h"
#include "export/front_matter.h"
#include "export/html_text.h"
#include "export/note_text.h"

namespace tessary {
namespace {

// An empty value counts as absent, so a line such as "author:" with nothing after it gives none.
std::optional<std::string> non_empty(const FrontMatter& fm, std::string_view key) {
  const auto found = fm.scalars.find(std::string(key));
  if (found == fm.scalars.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

// Turns "\r\n" and lone "\r" into "\n", in place.
void unify_line_ends(std::string& text) {
  // Text without any "\r" is left as it is, without rewriting.
  if (text.find('\r') == std::string::npos) return;
  // `out` never runs ahead of `i`, so writing in place only overwrites bytes already read. For
  // example, "a\r\nb" becomes "a\nb" with size 3.
  std::size_t out = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      text[out++] = '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      text[out++] = text[i];
    }
  }
  text.resize(out);
}

// The line starting at `at` (up to its "\n" or the end) and where the next one starts (npos after
// the last line).
std::pair<std::string_view, std::size_t> line_at(std::string_view text, std::size_t at) {
  const std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) return {text.substr(at), std::string_view::npos};
  return {text.substr(at, end - at), end + 1};
}

// Reads up to `max_digits` digits from the front and consumes them only when at least `min_digits`
// were found. For example, "2024-" with a maximum of 9 reads 2024 and leaves "-".
bool read_number(std::string_view& text, std::size_t min_digits, std::size_t max_digits,
                 int& value) {
  std::size_t n = 0;
  value = 0;
  while (n < text.size() && n < max_digits && text[n] >= '0' && text[n] <= '9') {
    value = value * 10 + (text[n] - '0');
    ++n;
  }
  if (n < min_digits) return false;
  text.remove_prefix(n);
  return true;
}

std::optional<Timestamp> parse_calendar_date(std::string_view text) {
  int year = 0, month = 0, day = 0;
  if (!read_number(text, 1, 9, year) || !text.starts_with('-')) return std::nullopt;
  text.remove_prefix(1);
  if (!read_number(text, 1, 2, month) || !text.starts_with('-')) return std::nullopt;
  text.remove_prefix(1);
  // Nothing may follow the day. A form like "2024-2-30" is read, but `date.ok()` rejects February
  // 30.
  if (!read_number(text, 1, 2, day) || !text.empty()) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  // `sys_days` is midnight UTC of that day.
  return Timestamp(std::chrono::sys_days(date));
}

}  // namespace

std::optional<Timestamp> parse_note_date(std::string_view text) {
  if (auto instant = parse_rfc3339(text)) return instant;
  return parse_calendar_date(text);
}

std::optional<ImportedNote> parse_note_file(std::string_view path, std::string content) {
  if (!has_note_extension(path) || !is_valid_utf8(content)) return std::nullopt;
  const std::string ext = image_extension(path);
  // `image_extension` gives the lower-case extension of any path, so "Page.HTML" is also taken as
  // HTML.
  std::string text = ext == "html" || ext == "htm" ? html_text(content) : std::move(content);
  unify_line_ends(text);

  ImportedNote note;
  note.path = std::string(path);
  // The front matter: from a first line "---" to the next line "---", both trimmed. The lines
  // between are looked at where they are; the body is what follows, moved to the front of the text.
  std::vector<std::string_view> front_lines;
  std::optional<std::size_t> body_at;
  // The first line must trim to "---" and must not be the text's only line.
  if (const auto [first, next] = line_at(text, 0);
      next != std::string_view::npos && trim_unicode(first) == "---") {
    for (std::size_t at = next; at != std::string_view::npos;) {
      const auto [line, after] = line_at(text, at);
      if (trim_unicode(line) == "---") {
        // A closing "---" that is the last line without a line feed leaves an empty body.
        body_at = after == std::string_view::npos ? text.size() : after;
        break;
      }
      // Blank lines say nothing to the front matter's reader.
      if (!trim_unicode(line).empty()) front_lines.push_back(line);
      at = after;
    }
  }
  // Without a closing "---", the whole text, opening line included, is the body and no field is
  // read.
  if (!body_at) {
    note.body = std::move(text);
    return note;
  }
  const FrontMatter fm = parse_front_matter(front_lines);
  // The views point into `text`, so they are dropped before the erase shifts its bytes.
  front_lines = {};
  text.erase(0, *body_at);
  note.body = std::move(text);
  note.id = non_empty(fm, "id");
  // Unlike the other keys, the title is taken even when empty.
  if (const auto title = fm.scalars.find("title"); title != fm.scalars.end()) {
    note.title = title->second;
  }
  note.source = non_empty(fm, "source");
  // Only values starting with "http" in exactly that case are kept.
  if (note.source && !note.source->starts_with("http")) note.source.reset();
  note.platform = non_empty(fm, "platform");
  note.author = non_empty(fm, "author");
  note.collection = non_empty(fm, "collection");
  note.tags = front_matter_tags(fm.lists).value_or(std::vector<std::string>{});
  // A date that neither form parses leaves `created_at` empty.
  if (auto created = non_empty(fm, "created_at")) note.created_at = parse_note_date(*created);
  if (auto favorite = non_empty(fm, "favorite")) {
    const std::string lower = lower_case_text(*favorite);
    // Case is ignored, so "True" and "YES" count; any other value is false.
    note.favorite = lower == "true" || lower == "yes" || lower == "1";
  }
  note.like_count = non_empty(fm, "like_count");
  note.comment_count = non_empty(fm, "comment_count");
  // These flags depend only on the key having a non-empty value.
  note.has_format = non_empty(fm, "tessary_format").has_value();
  note.is_catalog = non_empty(fm, "tessary_catalog").has_value();
  return note;
}

bool note_is_kept(const ImportedNote& note, const ArchiveFiles& files) {
  if (note.is_catalog) return false;
  if (note.path == kManifestPath) return false;
  const std::string name = lower_case_text(file_name(note.path));
  if (name.starts_with("readme.") && !note.has_format) return false;
  // This rule applies only to files at the archive's top level. A lone "note.md" is kept, but next
  // to "a/index.md" it is dropped unless the export wrote it. A top-level ".txt" file is never
  // dropped by this rule.
  if (note.path.find('/') == std::string::npos && !note.has_format) {
    const std::string ext = image_extension(note.path);
    if ((ext == "md" || ext == "markdown") && files.size() > 1) return false;
  }
  return true;
}

}  // namespace tessary
