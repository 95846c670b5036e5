#pragma once
// The two files of a pet folder: each a regular file (not a link) within its byte limit.
#include <cstdint>
#include <filesystem>

#include "common/result.h"

namespace tessary {

inline constexpr std::uint64_t kPetJsonLimit = 65'536;

// "宠物文件不存在。" when the path's own metadata cannot be read; "宠物文件无效或过大。" for a
// directory, a link, anything but a regular file, or a file above `limit` bytes.
Result<void> check_pet_file(const std::filesystem::path& path, std::uint64_t limit);

}  // namespace tessary
