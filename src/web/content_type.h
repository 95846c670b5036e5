#pragma once
// The content type under which a file is served, chosen by its extension (case-insensitive).
#include <string_view>

namespace tessary {

// "application/octet-stream" for an extension not known here.
std::string_view content_type_for(std::string_view path);

}  // namespace tessary
