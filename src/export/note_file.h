#pragma once
// One file of an imported archive read as a note: its front-matter fields, its body, and which
// notes the import takes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/archive_files.h"
#include "export/file_kind.h"
#include "library/timestamp.h"

namespace tessary {

struct ImportedNote {
  std::string path;
  std::optional<std::string> id;
  std::optional<std::string> title;   // may be empty
  std::optional<std::string> source;  // only web addresses ("http" first, exact case)
  std::optional<std::string> platform;
  std::optional<std::string> author;
  std::optional<std::string> collection;
  std::vector<std::string> tags;
  std::optional<Timestamp> created_at;
  bool favorite = false;
  std::optional<std::string> like_count;
  std::optional<std::string> comment_count;
  bool has_format = false;  // written by this program's export
  bool is_catalog = false;  // the export's catalog
  std::string body;
};

// An RFC 3339 date-time, or a calendar date "YYYY-MM-DD" read as midnight UTC.
std::optional<Timestamp> parse_note_date(std::string_view text);

// The note in the file, or none when the file has no note extension or is not valid UTF-8.
std::optional<ImportedNote> parse_note_file(std::string_view path, std::string content);

// False for the notes the import passes over: the export's catalog, its top-level manifest.json,
// readme files and loose top-level Markdown files beside other files (unless written by the
// export).
bool note_is_kept(const ImportedNote& note, const ArchiveFiles& files);

}  // namespace tessary
