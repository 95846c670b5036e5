#pragma once
// The note format of the exports: YAML front matter, a title heading, the text and the image lines.
// The Markdown ZIP writes it as each item's index.md and the Obsidian export into the vault; the
// Markdown import reads the front matter back.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "library/item.h"

namespace tessary {

// The front matter of a note, one line per key in this order: tessary_format (1), id (lower
// case), title, source (only for a url beginning with "http"), platform, author (only when not
// blank), collection ("收件箱" for the empty text), tags, created_at, favorite, like_count and
// comment_count (only when present). Texts are written with `yaml_quote`.
struct NoteFrontMatter {
  std::string id;
  std::string title;
  std::optional<std::string> source;
  std::string platform;
  std::optional<std::string> author;
  std::string collection;
  std::vector<std::string> tags;
  Timestamp created_at{};
  bool favorite = false;
  std::optional<std::string> like_count;
  std::optional<std::string> comment_count;

  static NoteFrontMatter of(const Item& item);
  // The lines between the two "---", joined by line feeds (no final one).
  std::string lines() const;
};

// The note: "---", the front matter, "---"; "# " and the display title (line feeds made spaces);
// the text trimmed (left out when empty); the image lines joined by blank lines (left out when
// none). Parts are joined by a blank line and a line feed ends the note.
std::string render_markdown_note(const Item& item, std::span<const std::string> image_lines);

}  // namespace tessary
