#pragma once
// Whole-file reads and replacing writes of the library's JSON files, through the platform's file
// system in use; failure texts are the system's reason alone ("No space left on device").
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/atomic_file.h"

namespace tessary {

// The whole file; none when it does not exist; a failure text when it exists but cannot be read.
// `padding` spare bytes are reserved after the content (for parsers that read past the end).
Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path,
                                                   std::size_t padding = 0);

// Replaces the target through the sibling "<name>.tmp" (platform::write_file_atomically). On a
// failure the target is as it was and no temporary file is left; the failure text is the cause.
Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes);
// The same for a text made piece by piece as it is written.
Result<void> replace_file(const std::filesystem::path& target, const platform::PieceWriter& write);

// Moves an existing file aside as "<stem>.unreadable-<local %Y%m%d-%H%M%S><extension>" (a number
// is added when that name is taken) and gives its new path; none when the file no longer exists.
Result<std::optional<std::filesystem::path>> set_file_aside(const std::filesystem::path& file);

}  // namespace tessary
