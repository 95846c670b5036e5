/*
 * Maps the library folder to its settings.json and moves Settings to and from that file. Reading
 * goes through read_whole_file and settings_from_file_text; writing goes through
 * settings_file_text and write_file_atomically. Each platform failure is turned into text.
 */
#include "settings/settings_file.h"

#include <cerrno>
#include <string>

#include "platform/atomic_file.h"
#include "platform/whole_file.h"
#include "settings/settings_reader.h"
#include "settings/settings_writer.h"

namespace tessary {

std::filesystem::path settings_file_path(const std::filesystem::path& library_dir) {
  return library_dir / "settings.json";
}

KindResult<Settings, SettingsFileFailure> read_settings_file(const std::filesystem::path& path) {
  auto text = platform::read_whole_file(path);
  if (!text) return fail(SettingsFileFailure::Unreadable, text.error().text());
  // An absent file is reported as Missing, with the text a FileError with ENOENT gives for this
  // path, so the caller can tell it apart from an unreadable one.
  if (!*text) return fail(SettingsFileFailure::Missing, platform::FileError{path, ENOENT}.text());
  auto settings = settings_from_file_text(**text);
  if (!settings) return fail(SettingsFileFailure::Unreadable, std::move(settings.error()));
  return std::move(*settings);
}

Result<void> write_settings_file(const std::filesystem::path& library_dir,
                                 const Settings& settings) {
  auto written = platform::write_file_atomically(settings_file_path(library_dir),
                                                 settings_file_text(settings));
  if (!written) return fail(written.error().text());
  return {};
}

void save_settings_file(const std::filesystem::path& library_dir, const Settings& settings) {
  (void)write_settings_file(library_dir, settings);
}

}  // namespace tessary
