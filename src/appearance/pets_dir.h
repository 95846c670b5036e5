#pragma once
// Where installed pets live.
#include <filesystem>

#include "common/result.h"

namespace tessary {

// TESSARY_PETS_DIR as set; else <recorded app data folder>/Pets; else $APPDATA/Tessary/Pets;
// "找不到 APPDATA" when none applies. Never created here.
Result<std::filesystem::path> pets_dir();

}  // namespace tessary
