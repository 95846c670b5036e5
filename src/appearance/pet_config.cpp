/*
 * Builds what the pet window's page needs from the pet settings. pet_config copies four settings
 * under the library lock and hands the copy to pet_config_from. That function maps size and
 * language and resolves the selected pet through the pet list, falling back to the built-in pet.
 * For an installed pet only, it embeds the sheet as a data: URL read from the pets folder.
 * pet_config_json writes the result as JSON text.
 */
#include "appearance/pet_config.h"

#include "app/app_state.h"
#include "appearance/pet_file.h"
#include "appearance/pet_id.h"
#include "appearance/pet_sprite_sheet.h"
#include "appearance/pets_dir.h"
#include "common/base64.h"
#include "common/json_text.h"
#include "library/library_store.h"
#include "platform/whole_file.h"

namespace tessary {
namespace {

// The installed pet's sheet as a data: URL; none on any failure, which the page answers by showing
// the built-in sheet.
std::optional<std::string> sheet_data_url(std::string_view reference) {
  const auto id = local_pet_id(reference);
  if (!id) return std::nullopt;
  auto folder = pets_dir();
  if (!folder) return std::nullopt;
  const std::filesystem::path file = *folder / std::string(*id) / "spritesheet.webp";
  // The sheet is checked here again, as a regular file within kSpriteSheetLimit, before its bytes
  // are read; a link or an oversized file gives no URL.
  if (!check_pet_file(file, kSpriteSheetLimit)) return std::nullopt;
  auto bytes = platform::read_whole_file(file);
  if (!bytes || !*bytes || !check_sprite_sheet(**bytes)) return std::nullopt;
  return "data:image/webp;base64," + base64_encode(**bytes);
}

}  // namespace

std::uint32_t pet_size_px(std::string_view size) {
  if (size == "small") return 72;
  if (size == "large") return 128;
  return 96;
}

PetInfo selected_pet_info(std::string_view pet_reference) {
  // An empty setting means the built-in pet; a reference that matches no installed, valid pet
  // falls back to the list's first entry, the built-in pet.
  const std::string_view wanted = pet_reference.empty() ? kBuiltinPetReference : pet_reference;
  if (auto pet = find_pet_info(wanted)) return std::move(*pet);
  return first_pet_info(all_pet_infos());
}

PetConfig pet_config(AppState& state) {
  Settings settings;
  {
    auto library = state.library_store->lock();
    settings.petReference = library->settings.petReference;
    settings.petSize = library->settings.petSize;
    settings.language = library->settings.language;
    settings.petClickCapture = library->settings.petClickCapture;
  }
  return pet_config_from(settings);
}

PetConfig pet_config_from(const Settings& settings) {
  PetConfig config;
  config.size = pet_size_px(settings.petSize);
  config.english = settings.language == "en";
  config.clickCapture = settings.petClickCapture;
  PetInfo pet = selected_pet_info(settings.petReference);
  if (pet.reference != kBuiltinPetReference) config.spritesheet = sheet_data_url(pet.reference);
  config.reference = std::move(pet.reference);
  config.frameWidth = pet.frameWidth;
  config.frameHeight = pet.frameHeight;
  return config;
}

std::string pet_config_json(const PetConfig& config) {
  std::string out = "{\"reference\":";
  append_json_string(out, config.reference);
  out += ",\"size\":" + std::to_string(config.size);
  out += ",\"spritesheet\":";
  if (config.spritesheet)
    append_json_string(out, *config.spritesheet);
  else
    out += "null";
  out += ",\"frameWidth\":" + std::to_string(config.frameWidth);
  out += ",\"frameHeight\":" + std::to_string(config.frameHeight);
  out += config.english ? ",\"english\":true" : ",\"english\":false";
  out += config.clickCapture ? ",\"clickCapture\":true}" : ",\"clickCapture\":false}";
  return out;
}

}  // namespace tessary
