#pragma once
// What the pet window's page needs to show the selected pet, and the window size it asks for.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "appearance/pet_info.h"

namespace tessary {

struct AppState;
struct Settings;

struct PetConfig {
  std::string reference;                   // the pet actually shown
  std::uint32_t size = 96;                 // pet_size_px of the petSize setting
  std::optional<std::string> spritesheet;  // data: URL of an installed pet's sheet
  std::uint32_t frameWidth = 0;
  std::uint32_t frameHeight = 0;
  bool english = false;
  bool clickCapture = true;
};

// 72 for "small", 128 for "large", 96 for anything else.
std::uint32_t pet_size_px(std::string_view size);

// The pet the settings name, or the built-in pet when they name none that is installed and valid.
PetInfo selected_pet_info(std::string_view pet_reference);

// Copies the pet settings under the library lock, then reads the selected pet's folder unlocked.
PetConfig pet_config(AppState& state);
// The same from settings already copied.
PetConfig pet_config_from(const Settings& settings);

// One compact object, keys in field order.
std::string pet_config_json(const PetConfig& config);

}  // namespace tessary
