#pragma once
// The application data folder (the one that holds Library and parser-rules.json), recorded once by
// start-up so that code without the application handle (the skins and pets folders) finds it.
#include <filesystem>
#include <optional>

namespace tessary {

// Records the folder; only the first call has an effect, later ones are ignored.
void record_app_data_dir(const std::filesystem::path& folder);

// The recorded folder, or none before start-up has recorded it. Safe from any thread.
std::optional<std::filesystem::path> recorded_app_data_dir();

}  // namespace tessary
