/*
 * Screens a skin pack's ZIP entries by their names, flags and declared sizes before anything is
 * unpacked, refusing at the first rule broken. Each file entry that passes becomes a SkinPackEntry
 * with its own size limit. The pack is accepted only with exactly two distinct files, both at the
 * top or both in one folder.
 */
#include "appearance/skin_pack.h"

#include <optional>
#include <string>

#include "appearance/sidebar_png.h"
#include "appearance/skin_folder.h"
#include "common/split_text.h"
#include "common/zip_reader.h"

namespace tessary {
namespace {

constexpr std::string_view kUnsafeItem = "皮肤包包含不安全路径、链接或不支持的项目。";
constexpr std::string_view kUnsafePath = "皮肤包包含不安全路径。";
constexpr std::string_view kOnlyTwoFiles = "皮肤包只能包含 manifest.json 和 sidebar.png。";

Result<std::vector<SkinPackEntry>> refuse(std::string_view message) {
  return fail(std::string(message));
}

// The name without its trailing "/", split at "/" (an empty name is one empty component).
std::vector<std::string_view> components(std::string_view name) {
  while (name.ends_with('/')) name.remove_suffix(1);
  // For example, "skin/manifest.json/" gives "skin" and "manifest.json".
  return split_text(name, '/');
}

// A relative name that stays inside the folder it is unpacked into: no root, no drive prefix, and
// never above the top.
bool is_enclosed_name(std::string_view name) {
  if (name.starts_with('/') || (name.size() >= 2 && name[1] == ':')) return false;
  int depth = 0;
  for (std::string_view part : components(name)) {
    if (part == "..")
      --depth;
    else if (!part.empty() && part != ".")
      ++depth;
    // depth counts the folders entered, so "a/../.." reaches 1, then 0, then -1 and is refused.
    if (depth < 0) return false;
  }
  return true;
}

std::optional<std::uint64_t> limit_of(std::string_view file_name) {
  if (file_name == "manifest.json") return kManifestLimit;
  if (file_name == "sidebar.png") return kSidebarPngLimit;
  return std::nullopt;
}

}  // namespace

Result<std::vector<SkinPackEntry>> screen_skin_pack(const ZipReader& archive) {
  const std::uint64_t count = archive.entry_count();
  // An archive with no entries or more than 16 is refused before any entry is read.
  if (count < 1 || count > 16) return refuse("皮肤包内文件数量无效。");
  std::vector<SkinPackEntry> entries;
  std::vector<std::string> folders;
  std::uint64_t total = 0;
  for (std::uint64_t index = 0; index < count; ++index) {
    auto info = archive.entry(index);
    if (!info || !archive.check_openable(index)) return refuse("皮肤包内容无法读取。");
    const std::string& name = info->name;
    if (name.starts_with('/') || name.starts_with('~') ||
        name.find_first_of(std::string_view("\\\0", 2)) != std::string::npos) {
      return refuse(kUnsafeItem);
    }
    if (info->is_symlink()) return refuse(kUnsafeItem);
    const auto parts = components(name);
    for (std::string_view part : parts) {
      if (part.empty() || part == "." || part == "..") return refuse(kUnsafePath);
    }
    if (parts.size() > 2) return refuse(kOnlyTwoFiles);
    // A folder entry goes through the same name checks but is neither counted nor kept.
    if (name.ends_with('/')) continue;
    if (!is_enclosed_name(name)) return refuse(kUnsafePath);
    if (parts.size() == 2 && parts[0].starts_with('.')) {
      return refuse("皮肤包包含不安全的包装目录。");
    }
    // The running total of declared sizes is checked before each file's own limit, so the
    // pack-wide limit is reported first.
    total += info->declared_size;
    if (total > kSkinContentLimit) return refuse("皮肤解压后超过 6 MB 限制。");
    // The limit comes from the last component, so "skin/sidebar.png" counts as sidebar.png; any
    // other file name is refused.
    const auto limit = limit_of(parts.back());
    if (!limit) return refuse(kOnlyTwoFiles);
    if (info->declared_size > *limit) return refuse("皮肤必需文件过大。");
    entries.push_back({std::string(parts.back()), index, *limit});
    if (parts.size() == 2) folders.emplace_back(parts[0]);
  }
  if (entries.size() != 2) return refuse(kOnlyTwoFiles);
  // Entries such as "manifest.json" and "a/manifest.json" make a pair of two but are refused here
  // as duplicates.
  if (check_distinct_skin_files(entries).size() != entries.size()) {
    return refuse("皮肤包包含重复文件。");
  }
  // One file at the top and one in a folder leaves a single folder name, so the pack is refused.
  const bool consistent = folders.empty() || (folders.size() == 2 && folders[0] == folders[1]);
  if (!consistent) return refuse("皮肤包包含不一致的目录结构。");
  return entries;
}

}  // namespace tessary
