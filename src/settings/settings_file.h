#pragma once
// settings.json in the library folder: read whole, and written through settings.json.tmp and a
// rename so that the file always holds one whole record.
#include <filesystem>

#include "common/result.h"
#include "settings/settings.h"

namespace tessary {

std::filesystem::path settings_file_path(const std::filesystem::path& library_dir);

// Why settings.json gave no record: there is none, or there is one that cannot be read as Settings.
enum class SettingsFileFailure { Missing, Unreadable };

// Reads the whole file and its record (`settings_from_file_text`); fails when the file is missing,
// cannot be read or cannot be read as `Settings`. The caller decides what a failure means (defaults
// at start-up, and an unreadable file set aside).
KindResult<Settings, SettingsFileFailure> read_settings_file(const std::filesystem::path& path);

// Writes the settings to settings.json in the library folder through settings.json.tmp
// (platform::write_file_atomically); fails with "{path}: {cause}" when the temporary file cannot be
// written or renamed, leaving the old file as it was and no temporary file.
Result<void> write_settings_file(const std::filesystem::path& library_dir,
                                 const Settings& settings);

// The same, with a failure dropped: nothing is reported and the record in memory stays as it is.
void save_settings_file(const std::filesystem::path& library_dir, const Settings& settings);

}  // namespace tessary
