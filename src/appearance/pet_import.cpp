/*
 * Imports a pet pack. It makes sure the pets folder exists, then opens the archive within the pack
 * size limit and screens its entries. It reads pet.json and the sprite sheet within their own
 * limits and checks the sheet's frames and that it decodes. Only after that does it install
 * through a work folder. Every check before install_through_work_folder works on bytes in memory,
 * so a refused pack writes nothing into the pets folder.
 */
#include "appearance/pet_import.h"

#include "appearance/pack_folder.h"
#include "appearance/pet_file.h"
#include "appearance/pet_install.h"
#include "appearance/pet_pack.h"
#include "appearance/pet_sprite_sheet.h"
#include "appearance/pets_dir.h"
#include "common/zip_reader.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr PackFileTexts kPackFileTexts{
    .not_a_pack = "所选文件不是有效的 .tspet 宠物包。",
    .too_large = "宠物包超过 12 MB 限制或不是普通文件。",
    .unreadable = "无法读取宠物包。",
};

constexpr PackEntryTexts kEntryTexts{
    .unreadable = "无法读取宠物包内容。",
    .too_large = "宠物包中的文件过大。",
};

}  // namespace

Result<PetInfo> import_pet(const fs::path& path) {
  auto pets = pets_dir();
  if (!pets) return fail(pets.error());
  if (auto created = create_pack_folder(*pets, "无法创建宠物目录"); !created) {
    return fail(std::move(created.error()));
  }
  auto archive = open_pack_file(path, kPetPackLimit, kPackFileTexts);
  if (!archive) return fail(std::move(archive.error()));
  auto entries = screen_pet_pack(*archive);
  if (!entries) return fail(entries.error());
  auto pet_json = read_pack_entry(*archive, entries->pet_json, kPetJsonLimit, kEntryTexts);
  if (!pet_json) return fail(pet_json.error());
  auto sprite_sheet =
      read_pack_entry(*archive, entries->sprite_sheet, kSpriteSheetLimit, kEntryTexts);
  if (!sprite_sheet) return fail(sprite_sheet.error());
  if (auto frame = check_sprite_sheet(*sprite_sheet); !frame) return fail(frame.error());
  if (auto decoded = check_sprite_sheet_decodes(*sprite_sheet); !decoded) {
    return fail(decoded.error());
  }
  // The lambda receives the work folder; install_pet_files writes, checks and moves it.
  return install_through_work_folder(*pets, [&](const fs::path& work) {
    return install_pet_files(*pet_json, *sprite_sheet, work, *pets);
  });
}

}  // namespace tessary
