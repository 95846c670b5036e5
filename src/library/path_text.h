#pragma once
#include <filesystem>
#include <string>

namespace tessary {

// A path as text for the pages: each ill-formed UTF-8 sequence becomes one U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace tessary
