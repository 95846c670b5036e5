/*
 * Finishes an import: writes both files into the work folder, validates it as a pet folder, moves
 * it to the folder named by its id, and reads it again from there.
 */
#include "appearance/pet_install.h"

#include "appearance/pack_folder.h"
#include "appearance/pet_folder.h"

namespace tessary {

namespace fs = std::filesystem;

Result<PetInfo> install_pet_files(std::string_view pet_json, std::string_view sprite_sheet,
                                  const fs::path& work, const fs::path& pets) {
  constexpr std::string_view kUnwritable = "无法写出宠物文件。";
  if (auto written = write_pack_file(work / "pet.json", pet_json, kUnwritable); !written) {
    return fail(written.error());
  }
  if (auto written = write_pack_file(work / "spritesheet.webp", sprite_sheet, kUnwritable);
      !written) {
    return fail(written.error());
  }
  auto checked = read_pet_folder(work, "local", "Tessary", std::nullopt);
  if (!checked) return fail(checked.error());
  const std::string& reference = checked->reference;
  // The id is everything after the first colon, the one that follows "local"; local:my-cat gives
  // my-cat, and any colon inside the id stays.
  const std::string id = reference.substr(reference.find(':') + 1);
  if (auto moved = move_into_place(
          work, pets / id, "同 ID 的宠物已经安装，请先删除再导入替代版本。", "无法安装宠物");
      !moved) {
    return fail(moved.error());
  }
  return read_pet_folder(pets, "local", "Tessary", id);
}

}  // namespace tessary
