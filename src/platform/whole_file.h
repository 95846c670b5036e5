#pragma once
// Whole-file reads through the file system in use.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace tessary::platform {

// Reads the open file from offset content.size() to its end, appending to `content` in the space
// reserved there (growing it as needed), and leaves `padding` spare bytes reserved after the end.
FileResult<void> read_to_end(FileSystem& files, const OpenFile& file, std::string& content,
                             std::size_t padding);

// The whole file; none when it does not exist; a failure when it exists but cannot be read (a
// folder: EISDIR). `padding` spare bytes are reserved after the content.
FileResult<std::optional<std::string>> read_whole_file(const std::filesystem::path& path,
                                                       std::size_t padding = 0);

}  // namespace tessary::platform
