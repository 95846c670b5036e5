/*
 * Maps a file path to a content type through a fixed table of 17 extensions, falling back to
 * "application/octet-stream".
 */
#include "web/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace tessary {

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      // Page files.
      {"html", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"woff2", "font/woff2"},
      {"png", "image/png"},
      {"webp", "image/webp"},
      // Library media, served through the asset protocol.
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"heic", "image/heic"},
      {"mp4", "video/mp4"},
      {"m4v", "video/mp4"},
      {"mov", "video/quicktime"},
      {"webm", "video/webm"},
  }};
  // Only the last path segment is searched for a dot. "/a.b/file" has no extension, and
  // "/x/archive.tar.gz" is looked up as "gz".
  const auto slash = path.find_last_of('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // The extension is lowercased before the table search, so "PHOTO.JPG" gives "image/jpeg". A
  // trailing dot leaves an empty extension, which falls through to the default.
  std::string ext(name.substr(dot + 1));
  std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [known, type] : kTypes)
    if (known == ext) return type;
  return "application/octet-stream";
}

}  // namespace tessary
