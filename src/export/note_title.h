#pragma once
// The title and text of an item imported from a note.
#include <string>
#include <string_view>

#include "common/regex.h"
#include "export/note_file.h"

namespace tessary {

// A line holding nothing but one Markdown image or one img tag, with the white space around it
// and its line feed.
inline constexpr std::string_view kImageOnlyLinePattern =
    R"re((?m)^\s*(!\[[^\]]*\]\([^)]*\)|<img[^>]*>)\s*$\n?)re";

// The front matter's title (trimmed) when not empty; else the first "# " heading line; else the
// first line that is not blank, trimmed, at most 40 characters; else the file's stem ("index"
// giving the name of the note's folder).
std::string imported_note_title(const ImportedNote& note);

// The body without its image-only lines and without a leading "# {title}", trimmed. The body's
// own storage becomes the text: a body without image-only lines is never copied.
std::string imported_note_text(const Regex& image_only_line, std::string body,
                               std::string_view title);

}  // namespace tessary
