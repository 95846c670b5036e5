#pragma once
// Whole files as text, byte for byte.
#include <filesystem>
#include <string>
#include <string_view>

namespace tessary {

// The file's bytes; empty when it is missing or cannot be read.
std::string read_file_text(const std::filesystem::path& path);

// Replaces the file's content with the text; fails the running test when the file cannot be
// written.
void write_file_text(const std::filesystem::path& path, std::string_view text);

}  // namespace tessary
