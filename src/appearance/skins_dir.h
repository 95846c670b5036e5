#pragma once
// Where installed skins live.
#include <filesystem>

#include "common/result.h"

namespace tessary {

// TESSARY_SKINS_DIR as set; else <recorded app data folder>/Skins; else $APPDATA/Tessary/Skins;
// "找不到 APPDATA" when none applies. Never created here.
Result<std::filesystem::path> skins_dir();

}  // namespace tessary
