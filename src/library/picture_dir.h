#pragma once
// The picture folder that ready items' pictures are copied into, also shown by `library_info`.
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/app_handle.h"

namespace tessary {

// `saveImagesDir` as stored (not trimmed, not checked) when it is not empty, else "Tessary" in the
// user's Pictures folder; none when that folder cannot be resolved.
std::optional<std::filesystem::path> default_image_dir(platform::AppHandle& app,
                                                       std::string_view save_images_dir);

}  // namespace tessary
