/*
 * Loads settings.json, falling back to defaults, and rewrites values stored by older versions.
 */
#include "library/settings_migration.h"

#include <array>
#include <utility>

#include "settings/settings_file.h"

namespace tessary {

Settings load_settings_file(const std::filesystem::path& library_dir, bool* unreadable) {
  const std::filesystem::path path = settings_file_path(library_dir);
  auto settings = read_settings_file(path);
  if (settings) return std::move(*settings);
  // Written only when reading fails; after a good read the caller's flag keeps its value.
  if (unreadable) *unreadable = settings.error().kind == SettingsFileFailure::Unreadable;
  return default_settings();
}

bool migrate_settings(Settings& settings) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kSkinRenames{{
      {"classic", "tessary.classic"},
      {"quorvelin.light", "tessary.paper"},
      {"quorvelin.download-core", "tessary.midnight"},
  }};
  bool changed = false;
  // At most one rename applies. The loop stops at the first match, and no new id equals an old
  // one, so renames never chain.
  for (const auto& [old_id, new_id] : kSkinRenames) {
    if (settings.skinId == old_id) {
      settings.skinId = std::string(new_id);
      changed = true;
      break;
    }
  }
  // For example, "quorv:abc" is cleared to an empty reference.
  if (settings.petReference.starts_with(kForeignPetPrefix)) {
    settings.petReference.clear();
    changed = true;
  }
  return changed;
}

}  // namespace tessary
