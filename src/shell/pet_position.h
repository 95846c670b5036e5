#pragma once
// The pet window's saved place, pet-position.json in the application data folder: the logical
// coordinates of the window's outer top-left corner.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_error.h"

namespace tessary {

struct Saved {
  double x = 0;
  double y = 0;
};

std::filesystem::path pet_position_path(const std::filesystem::path& app_data_dir);

// The whole text as one `Saved`: an object whose `x` and `y` are numbers (other keys skipped; a
// missing or repeated key fails) or an array of exactly the two numbers, followed by nothing but
// white space. None for anything else, and for a number too large for a double.
std::optional<Saved> parse_saved(std::string_view text);

// The written form: {"x":…,"y":…}, compact, each number reading back as the same double.
std::string saved_text(const Saved& saved);

// The saved place when the file holds a valid one with finite coordinates; none otherwise.
std::optional<Saved> read_saved_position(const std::filesystem::path& app_data_dir);

// Creates the folder when missing and replaces the file with the written form.
platform::FileResult<void> write_saved_position(const std::filesystem::path& app_data_dir,
                                                const Saved& saved);

}  // namespace tessary
