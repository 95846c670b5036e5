#pragma once
// Reading a backup archive back: the checks that it is a backup of this program, and unpacking it
// into a fresh folder.
#include <filesystem>

#include "common/result.h"

namespace tessary {

inline constexpr std::string_view kNotABackup = "这不是 Tessary 桌面版的备份";

// Opens the archive, checks that its items.json (and collections.json when present) read as this
// program's library files, and unpacks every entry into `folder` (created; it must not exist).
// Errors: "无法打开备份：{cause}", "备份文件已损坏", "这不是 Tessary 桌面版的备份",
// "解压备份失败：{cause}". A symbolic-link entry, or a name that is absolute or climbs out with
// "..", fails the unpacking; a failed unpacking leaves no folder behind.
Result<void> unpack_backup(const std::filesystem::path& archive,
                           const std::filesystem::path& folder);

}  // namespace tessary
