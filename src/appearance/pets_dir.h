#pragma once
// Where installed pets live: one folder per pet, named by its id.
#include <filesystem>

#include "appearance/pack_folder.h"
#include "appearance/pet_id.h"
#include "common/result.h"

namespace tessary {

inline constexpr PackFolder kPetsFolder{"TESSARY_PETS_DIR", "Pets", is_valid_pet_id};

// TESSARY_PETS_DIR as set; else <recorded app data folder>/Pets; else $APPDATA/Tessary/Pets;
// "找不到 APPDATA" when none applies. Never created here.
inline Result<std::filesystem::path> pets_dir() {
  return pack_folder_path(kPetsFolder);
}

}  // namespace tessary
