#pragma once
// What load_library does with settings.json: read it (defaults when it cannot be read) and bring
// values stored by older versions up to date.
#include <filesystem>
#include <string_view>

#include "settings/settings.h"

namespace tessary {

// The prefix of pet references from a pet source this program does not know.
inline constexpr std::string_view kForeignPetPrefix = "quorv:";

// settings.json of the library folder; `default_settings` when absent or not readable as Settings
// followed by nothing but white space. `unreadable` tells a file that is there but cannot be read
// from one that is absent.
Settings load_settings_file(const std::filesystem::path& library_dir, bool* unreadable = nullptr);

// Renames old skin ids and clears a foreign pet reference; true when a value changed.
bool migrate_settings(Settings& settings);

}  // namespace tessary
