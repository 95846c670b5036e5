/*
 * Writes the export's note text. `NoteFrontMatter::of` picks and normalizes the item's fields,
 * `lines()` writes them as YAML lines, and `render_markdown_note` wraps them in "---" lines and
 * adds the heading, text and image lines. The keys match those that `parse_note_file` reads back,
 * and `tessary_format` sets `has_format` there.
 */
#include "export/note_markdown.h"

#include "common/unicode_text.h"
#include "export/note_text.h"

namespace tessary {
namespace {

// A line feed goes only between lines, never before the first one or after the last.
void add_line(std::string& out, std::string_view key, std::string_view value) {
  if (!out.empty()) out.push_back('\n');
  out += key;
  out += ": ";
  out += value;
}

}  // namespace

NoteFrontMatter NoteFrontMatter::of(const Item& item) {
  NoteFrontMatter front;
  front.id = lower_case_text(item.id);
  front.title = item.title;
  if (item.url.starts_with("http")) front.source = item.url;
  front.platform = item.sourceName;
  if (item.author && !trim_unicode(*item.author).empty()) front.author = item.author;
  // An empty collection is written as the default collection.
  front.collection = item.collection.empty() ? default_collection() : item.collection;
  front.tags = item.tags;
  front.created_at = item.createdAt;
  front.favorite = item.favorite;
  front.like_count = item.likeCount;
  front.comment_count = item.commentCount;
  return front;
}

std::string NoteFrontMatter::lines() const {
  std::string out;
  add_line(out, "tessary_format", "1");
  add_line(out, "id", yaml_quote(id));
  add_line(out, "title", yaml_quote(title));
  if (source) add_line(out, "source", yaml_quote(*source));
  add_line(out, "platform", yaml_quote(platform));
  if (author) add_line(out, "author", yaml_quote(*author));
  add_line(out, "collection", yaml_quote(collection));
  // Empty tags are written as the flow form "[]". Otherwise each tag gets its own "  - " line
  // after a bare "tags:".
  if (tags.empty()) {
    add_line(out, "tags", "[]");
  } else {
    out += "\ntags:";
    for (const std::string& tag : tags) {
      out += "\n  - ";
      out += yaml_quote(tag);
    }
  }
  // Whole seconds in UTC, the form `parse_note_date` accepts first.
  add_line(out, "created_at", yaml_quote(format_rfc3339(created_at)));
  add_line(out, "favorite", favorite ? "true" : "false");
  if (like_count) add_line(out, "like_count", yaml_quote(*like_count));
  if (comment_count) add_line(out, "comment_count", yaml_quote(*comment_count));
  return out;
}

std::string render_markdown_note(const Item& item, std::span<const std::string> image_lines) {
  std::string note = "---\n";
  note += NoteFrontMatter::of(item).lines();
  note += "\n---\n\n# ";
  // Line feeds become spaces so that the heading stays one line. A blank title gives "未命名收藏".
  for (char c : display_title(item.title)) note.push_back(c == '\n' ? ' ' : c);
  const std::string_view text = trim_unicode(item.text);
  if (!text.empty()) {
    note += "\n\n";
    note += text;
  }
  for (std::size_t i = 0; i < image_lines.size(); ++i) {
    note += "\n\n";
    note += image_lines[i];
  }
  note.push_back('\n');
  return note;
}

}  // namespace tessary
