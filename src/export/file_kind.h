#pragma once
// What a file of an imported archive is, by its name: a note, an image, or neither.
#include <string>
#include <string_view>

namespace tessary {

// The last "/"-separated segment.
std::string_view file_name(std::string_view path);

// By `image_extension` of the path.
bool has_note_extension(std::string_view path);
bool has_image_extension(std::string_view path);

// The part of the path before its last "/", "" when there is none.
std::string_view parent_folder(std::string_view path);

}  // namespace tessary
