/*
 * Picks the pets folder from the first source that gives one: the TESSARY_PETS_DIR variable, then
 * the recorded app data folder, then APPDATA; nothing is created here.
 */
#include "appearance/pets_dir.h"

#include <cstdlib>

#include "app/recorded_app_data_dir.h"

namespace tessary {

Result<std::filesystem::path> pets_dir() {
  if (const char* set = std::getenv("TESSARY_PETS_DIR")) return std::filesystem::path(set);
  if (auto recorded = recorded_app_data_dir()) return *recorded / "Pets";
  if (const char* app_data = std::getenv("APPDATA")) {
    return std::filesystem::path(app_data) / "Tessary" / "Pets";
  }
  return fail(std::string("找不到 APPDATA"));
}

}  // namespace tessary
