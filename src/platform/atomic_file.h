#pragma once
// Replacing a file so that it always holds either its old bytes or the whole new ones, even when
// the disk fills up or the program stops half way: the bytes go to the sibling temporary file
// "<name>.tmp" (items.json.tmp, settings.json.tmp), which is synced and renamed over the file.
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "platform/file_error.h"

namespace tessary::platform {

// The temporary file the target is written through: "<target>.tmp" in the same folder.
std::filesystem::path temporary_file_path(const std::filesystem::path& target);

// Writes the bytes to the temporary file (creating or emptying it), syncs and closes it, renames it
// over the target and syncs the folder, all through the file system in use. On a failure before
// the rename the temporary file is removed and the target is as it was; a failure to sync the
// folder afterwards is reported too, though the target then already holds the new bytes.
FileResult<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// Takes the pieces of a text in order; false once writing failed (the rest is then not wanted).
// A piece is needed only during its call.
using PieceSink = std::function<bool(std::string_view piece)>;
// Gives the whole text to the sink piece by piece, stopping when the sink says false.
using PieceWriter = std::function<void(const PieceSink& put)>;
// The same for a text made piece by piece as it is written, so that it is never whole in memory
// (small pieces are gathered into larger writes).
FileResult<void> write_file_atomically(const std::filesystem::path& target,
                                       const PieceWriter& write);

// Removes the temporary files of the named files in the folder that a program stopped half way
// through a write left behind (at start-up). Anything else by those names (a folder) stays;
// failures are passed over.
void remove_stale_temporaries(const std::filesystem::path& folder,
                              std::initializer_list<std::string_view> file_names);

}  // namespace tessary::platform
