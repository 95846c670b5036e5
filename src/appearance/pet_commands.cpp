/*
 * Exposes the pet operations as five main-thread commands and implements the list JSON, folder
 * path and deletion helpers they use. Each command reads its arguments through Args and calls the
 * matching helper. A failure becomes the command's error. A value becomes Json: prebuilt JSON text
 * goes through raw_json, the folder path becomes a plain JSON string, and a finished deletion
 * becomes null. pet_commands hands out the table for registration.
 */
#include "appearance/pet_commands.h"

#include <array>

#include "app/app_state.h"
#include "appearance/pack_folder.h"
#include "appearance/pet_config.h"
#include "appearance/pet_id.h"
#include "appearance/pet_import.h"
#include "appearance/pets_dir.h"
#include "common/raw_json.h"

namespace tessary {
namespace {

Result<Json> list_pets_command(const CommandContext&, const Args&) {
  return raw_json(pet_list_json(all_pet_infos()));
}

Result<Json> pets_directory_command(const CommandContext&, const Args&) {
  auto folder = pets_directory();
  if (!folder) return fail(std::move(folder.error()));
  return Json(std::move(*folder));
}

Result<Json> pet_config_command(const CommandContext& ctx, const Args&) {
  return raw_json(pet_config_json(pet_config(*ctx.state)));
}

Result<Json> delete_pet_command(const CommandContext&, const Args& args) {
  auto reference = args.text("reference");
  if (!reference) return fail(reference.error());
  if (auto deleted = delete_pet(*reference); !deleted) return fail(std::move(deleted.error()));
  return Json(nullptr);
}

Result<Json> import_pet_command(const CommandContext&, const Args& args) {
  auto path = args.text("path");
  if (!path) return fail(path.error());
  auto pet = import_pet(*path);
  if (!pet) return fail(std::move(pet.error()));
  std::string out;
  pet_info_json(*pet, out);
  return raw_json(std::move(out));
}

constexpr std::array<CommandSpec, 5> kCommands{{
    {"list_pets", Runs::Main, list_pets_command},
    {"pets_directory", Runs::Main, pets_directory_command},
    {"pet_config", Runs::Main, pet_config_command},
    {"delete_pet", Runs::Main, delete_pet_command},
    {"import_pet", Runs::Main, import_pet_command},
}};

}  // namespace

std::string pet_list_json(const std::vector<PetInfo>& pets) {
  std::string out = "[";
  for (const PetInfo& pet : pets) {
    // A size above 1 means an object already follows the "[", so a comma goes before the next one;
    // two pets give [{…},{…}].
    if (out.size() > 1) out += ',';
    pet_info_json(pet, out);
  }
  out += ']';
  return out;
}

Result<std::string> pets_directory() {
  return pack_folder_text(kPetsFolder);
}

Result<void> delete_pet(std::string_view reference) {
  // A reference without a colon is refused first; a builtin: reference has a colon and is refused
  // next by local_pet_id, because it is not local.
  if (reference.find(':') == std::string_view::npos) return fail(std::string("这个宠物不能删除。"));
  const auto id = local_pet_id(reference);
  if (!id) return fail(std::string("只有本机导入的宠物可以删除。"));
  return remove_pack(kPetsFolder, *id, "这个宠物已不在本机。", "无法删除宠物");
}

std::span<const CommandSpec> pet_commands() {
  return kCommands;
}

}  // namespace tessary
