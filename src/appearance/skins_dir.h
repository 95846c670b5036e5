#pragma once
// Where installed skins live: one folder per skin, named by its id.
#include <filesystem>

#include "appearance/pack_folder.h"
#include "appearance/skin_id.h"
#include "common/result.h"

namespace tessary {

inline constexpr PackFolder kSkinsFolder{"TESSARY_SKINS_DIR", "Skins", is_valid_skin_id};

// TESSARY_SKINS_DIR as set; else <recorded app data folder>/Skins; else $APPDATA/Tessary/Skins;
// "找不到 APPDATA" when none applies. Never created here.
inline Result<std::filesystem::path> skins_dir() {
  return pack_folder_path(kSkinsFolder);
}

}  // namespace tessary
