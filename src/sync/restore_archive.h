#pragma once
// Reading a backup archive back: the checks that it is a backup of this program, and unpacking it
// into a fresh folder.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace tessary {

inline constexpr std::string_view kNotABackup = "这不是 Tessary 桌面版的备份";
inline constexpr std::string_view kLibraryFileTooLarge = "备份中的资料库文件过大（超过 256 MB）";
// The most bytes items.json or collections.json of a backup may unpack to: the items.json of a
// library of 100,000 items is about 130 MB.
inline constexpr std::uint64_t kLibraryFileCap = std::uint64_t{256} << 20;

// Opens the archive, checks that its items.json (and collections.json when present) read as this
// program's library files, and unpacks every entry into `folder` (created; it must not exist).
// Errors: "无法打开备份：{cause}", "备份文件已损坏", "这不是 Tessary 桌面版的备份",
// "备份中的资料库文件过大（超过 256 MB）",
// "解压备份失败：{cause}". A symbolic-link entry, or a name that is absolute or climbs out with
// "..", fails the unpacking; a failed unpacking leaves no folder behind.
Result<void> unpack_backup(const std::filesystem::path& archive,
                           const std::filesystem::path& folder);

}  // namespace tessary
