/*
 * Screens a pet pack's ZIP entries before anything is extracted. screen_pet_pack reads each
 * entry's metadata and refuses unreadable entries, symlinks and unsafe names. It limits names to
 * two parts and sums declared sizes against the pack limit. After directory entries are dropped,
 * exactly two files must remain, both at the top or in one shared folder, named pet.json and
 * spritesheet.webp. It returns their two entry indexes.
 */
#include "appearance/pet_pack.h"

#include <algorithm>

#include "common/split_text.h"
#include "common/zip_reader.h"

namespace tessary {
namespace {

constexpr std::string_view kUnreadable = "无法读取宠物包内容。";
constexpr std::string_view kUnsafeItem = "宠物包包含不安全路径、链接或不支持的项目。";
constexpr std::string_view kUnsafePath = "宠物包包含不安全路径。";

template <class T>
Result<T> refuse(std::string_view message) {
  return fail(std::string(message));
}

// The name split at "/" (an empty name is one empty part).
std::vector<std::string_view> parts_of(std::string_view name) {
  return split_text(name, '/');
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Never above the archive's top: ordinary parts go one level down, ".." one up.
bool climbs_above_top(std::string_view name) {
  // Example: a/../../b goes 1, 0, then -1 at the second "..", so it climbs; a/./b never goes below
  // zero.
  int depth = 0;
  for (std::string_view part : parts_of(name)) {
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
  }
  return false;
}

bool is_unsafe_item(const ZipEntryInfo& entry) {
  const std::string_view name = entry.name;
  // The two-byte string_view makes the search cover both the backslash and the NUL byte; a plain
  // literal would end at the NUL.
  return name.empty() || name.starts_with('/') || name.starts_with('~') ||
         name.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos ||
         (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':') ||
         climbs_above_top(name) || entry.is_symlink();
}

// The name checked part by part, its trailing "/" characters removed.
Result<void> check_parts(std::string_view name) {
  while (name.ends_with('/')) name.remove_suffix(1);
  const auto parts = parts_of(name);
  const bool bad_part = std::ranges::any_of(
      parts, [](std::string_view part) { return part.empty() || part == "." || part == ".."; });
  // A file may sit at the top or one folder deep, such as pet.json or bee/pet.json; an empty part
  // from a double slash is refused too.
  if (bad_part || parts.size() > 2) return fail(std::string(kUnsafePath));
  // A wrapping folder whose name starts with a dot is refused, so a hidden folder cannot hold the
  // pet.
  if (parts.size() == 2 && parts[0].starts_with('.')) {
    return fail(std::string("宠物包包含不安全的包装目录。"));
  }
  return {};
}

std::optional<std::size_t> find_name(const std::vector<std::string_view>& names,
                                     std::string_view wanted) {
  const auto it = std::ranges::find(names, wanted);
  if (it == names.end()) return std::nullopt;
  return static_cast<std::size_t>(it - names.begin());
}

}  // namespace

std::optional<std::string_view> top_folder_of(std::string_view name) {
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return name.substr(0, slash);
}

std::vector<std::string_view> pack_top_folders(const std::vector<PetPackFile>& files) {
  std::vector<std::string_view> folders;
  for (const PetPackFile& file : files) {
    if (auto folder = top_folder_of(file.name)) folders.push_back(*folder);
  }
  return folders;
}

std::vector<std::string_view> pack_file_names(const std::vector<PetPackFile>& files) {
  std::vector<std::string_view> names;
  for (const PetPackFile& file : files) {
    const std::string_view name = file.name;
    const std::size_t slash = name.rfind('/');
    names.push_back(slash == std::string_view::npos ? name : name.substr(slash + 1));
  }
  return names;
}

std::optional<std::size_t> find_pet_json_name(const std::vector<std::string_view>& names) {
  return find_name(names, "pet.json");
}

std::optional<std::size_t> find_sprite_sheet_name(const std::vector<std::string_view>& names) {
  return find_name(names, "spritesheet.webp");
}

Result<PetPackEntries> screen_pet_pack(const ZipReader& archive) {
  const std::uint64_t count = archive.entry_count();
  // The entry count is bounded to 1 to 8 before the loop, so a pack of many entries is refused
  // without reading them.
  if (count < 1 || count > 8) return refuse<PetPackEntries>("宠物包内容数量异常。");
  std::vector<PetPackFile> files;
  std::uint64_t total = 0;
  for (std::uint64_t index = 0; index < count; ++index) {
    auto entry = archive.entry(index);
    if (!entry || !archive.check_openable(index)) return refuse<PetPackEntries>(kUnreadable);
    if (is_unsafe_item(*entry)) return refuse<PetPackEntries>(kUnsafeItem);
    if (auto checked = check_parts(entry->name); !checked) return fail(checked.error());
    // Declared sizes are summed as they are read, so the refusal comes at the first entry that
    // passes the limit.
    total += entry->declared_size;
    if (total > kPetPackLimit) return refuse<PetPackEntries>("宠物包展开后超过 12 MB 限制。");
    // Names ending in "/" are directory entries; they pass the checks but are not counted as
    // files.
    if (!entry->name.ends_with('/')) files.push_back({std::move(entry->name), index});
  }
  if (files.size() != 2) {
    return refuse<PetPackEntries>("宠物包必须只包含 pet.json 和 spritesheet.webp。");
  }
  const auto folders = pack_top_folders(files);
  // One file in a folder and one at the top give one folder, refused; two different folders are
  // refused; none, or two equal folders, pass.
  if (folders.size() == 1 || (folders.size() == 2 && folders[0] != folders[1])) {
    return refuse<PetPackEntries>("宠物包的文件必须位于同一层。");
  }
  const auto names = pack_file_names(files);
  const auto pet_json = find_pet_json_name(names);
  if (!pet_json) return refuse<PetPackEntries>("缺少 pet.json。");
  const auto sprite_sheet = find_sprite_sheet_name(names);
  if (!sprite_sheet) return refuse<PetPackEntries>("缺少 spritesheet.webp。");
  return PetPackEntries{files[*pet_json].index, files[*sprite_sheet].index};
}

}  // namespace tessary
