#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace tessary {

// The text as UTF-8, each ill-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// A path as text for the pages (ill-formed bytes become U+FFFD).
std::string path_text(const std::filesystem::path& path);

}  // namespace tessary
