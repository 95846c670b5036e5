/*
 * Validates one pet folder on disk and turns it into a PetInfo. read_pet_folder checks the folder
 * and both files with lstat before reading anything. It parses pet.json through the manifest
 * reader and applies the value rules in values_valid. Only then does it read and check the sprite
 * sheet to get the frame size. Each check stops the read with its own message.
 */
#include "appearance/pet_folder.h"

#include <sys/stat.h>

#include "appearance/pet_file.h"
#include "appearance/pet_id.h"
#include "appearance/pet_manifest.h"
#include "appearance/pet_sprite_sheet.h"
#include "common/unicode_text.h"
#include "platform/whole_file.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_whole(const fs::path& path) {
  auto bytes = platform::read_whole_file(path);
  if (!bytes || !*bytes) return std::nullopt;
  return std::move(**bytes);
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  // Counts UTF-8 characters rather than bytes, so the 80 and 500 limits on name and description
  // are in characters; utf8_char_length sets each step.
  for (std::size_t at = 0; at < text.size(); at += utf8_char_length(text, at)) ++count;
  return count;
}

bool values_valid(const PetManifest& m, std::string_view id) {
  // The id must be a valid folder name other than the built-in bee's id, a name of only white
  // space is refused, and the sheet path must be exactly spritesheet.webp, the only sheet file
  // read.
  return is_valid_pet_id(id) && id != kBuiltinPetId && !trim_unicode(m.displayName).empty() &&
         char_count(m.displayName) <= 80 && char_count(m.description) <= 500 &&
         m.spritesheetPath == "spritesheet.webp";
}

bool is_real_directory(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Result<PetInfo> read_pet_folder(const fs::path& base, std::string_view source_id,
                                std::string_view source_label,
                                std::optional<std::string_view> folder_id) {
  // An empty folder id counts as none: the base folder itself is read and the id is compared with
  // nothing.
  const bool named = folder_id && !folder_id->empty();
  const fs::path folder = named ? base / std::string(*folder_id) : base;
  if (!is_real_directory(folder)) return fail(std::string("宠物目录无效。"));
  const fs::path manifest_path = folder / "pet.json";
  const fs::path sheet_path = folder / "spritesheet.webp";
  if (auto checked = check_pet_file(manifest_path, kPetJsonLimit); !checked) {
    return fail(checked.error());
  }
  if (auto checked = check_pet_file(sheet_path, kSpriteSheetLimit); !checked) {
    return fail(checked.error());
  }
  const auto bytes = read_whole(manifest_path);
  if (!bytes) return fail(std::string("无法读取 pet.json。"));
  const auto manifest = read_pet_manifest(*bytes);
  if (!manifest) return fail(std::string("pet.json 格式无效。"));
  const PetManifest& m = *manifest;
  if (m.format != "tessary-pet") {
    return fail(std::string("这不是 Tessary 宠物包（format 必须是 tessary-pet）。"));
  }
  const std::string_view id = trim_unicode(m.id);
  if (!values_valid(m, id)) {
    return fail(
        std::string("pet.json 的 id、名称或精灵图路径无效；内置小蜜蜂的 ID 不可用于自定义宠物。"));
  }
  if (named && id != *folder_id) return fail(std::string("pet.json 的 id 与目录名不一致。"));
  const auto sheet = read_whole(sheet_path);
  if (!sheet) return fail(std::string("无法读取精灵图。"));
  const auto frame = check_sprite_sheet(*sheet);
  if (!frame) return fail(frame.error());

  PetInfo info;
  info.reference = std::string(source_id) + ":" + std::string(id);
  info.displayName = std::string(trim_unicode(m.displayName));
  info.description = m.description;
  info.creator = m.creator ? std::string(trim_unicode(*m.creator)) : std::string();
  info.sourceLabel = std::string(source_label);
  info.frameWidth = frame->width;
  info.frameHeight = frame->height;
  info.builtIn = false;
  // Only pets of the local source can be deleted; the reference is the source id, a colon and the
  // trimmed id, such as local:my-cat.
  info.canDelete = source_id == "local";
  return info;
}

}  // namespace tessary
