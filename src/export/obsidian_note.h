#pragma once
// One item written as a note with its pictures into an Obsidian vault folder:
// <vault>/Tessary/<stem>.md and <vault>/Tessary/attachments/<stem>/<NN>.<ext>, where the stem is
// the UTC creation date "%Y%m%d", "-" and the slug of the title.
#include <filesystem>
#include <string>

#include "common/result.h"
#include "library/item.h"

namespace tessary {

// The note's file stem: "20250304-Hello".
std::string obsidian_note_stem(const Item& item);

// Copies the item's pictures (the still of a live photo; never a video) as 01.<ext>, 02.<ext> ...
// numbered by their place among the non-video assets; a copy that fails keeps its number and gets
// no embed line. Then writes the note, replacing an earlier one. Gives the note's path, or
// "无法写入 Obsidian 库：{cause}" when a folder or the note cannot be written.
Result<std::filesystem::path> write_obsidian_note(const Item& item,
                                                  const std::filesystem::path& library_dir,
                                                  const std::filesystem::path& vault_dir);

}  // namespace tessary
