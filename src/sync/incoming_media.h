#pragma once
// Gathers the media of every incoming record into the pass's staging folder, from the library when
// this device holds the same media unchanged, else from the server.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "sync/sync_pass.h"

namespace tessary {

inline constexpr std::string_view kMediaSizeMismatch = "同步媒体文件大小不符";
inline constexpr std::string_view kMediaIncomplete = "同步媒体文件不完整";

// <staging>/incoming/<item id>: where a record's media are gathered.
std::filesystem::path incoming_media_dir(const std::filesystem::path& staging_dir,
                                         std::string_view item_id);

// Streams the object at `remote_path` into `destination` (created or emptied), cutting the body off
// at the first byte past `expected_size`. Fails with "同步媒体文件大小不符", "同步媒体文件不完整",
// the GET's text or the file system's.
Result<void> download_media_file(const WebDavTarget& target, std::string_view remote_path,
                                 const std::filesystem::path& destination,
                                 std::uint64_t expected_size);

// For every incoming record in id order: its incoming folder and each of its files. A failed
// download goes to `failed_downloads` and skips the rest of that record; a folder that cannot be
// made or a local copy that fails ends the pass.
StepResult download_incoming_media(SyncPass& pass, AppState& state);

}  // namespace tessary
