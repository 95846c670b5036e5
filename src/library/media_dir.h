#pragma once
// The media folder of an item: <library>/media/<id>.
#include <filesystem>
#include <optional>
#include <string_view>

namespace tessary {

// True when the id is one plain file name: not empty, not "." or "..", no "/", "\" or NUL.
bool is_plain_path_component(std::string_view id);

std::filesystem::path media_root(const std::filesystem::path& library_dir);

// The item's media folder, or none when the id is not one plain path component (such an id would
// name the media folder itself or a place outside it, so every file step for it is skipped).
std::optional<std::filesystem::path> item_media_dir(const std::filesystem::path& library_dir,
                                                    std::string_view id);

}  // namespace tessary
