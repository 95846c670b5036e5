/*
 * Maps an item id to its media folder, refusing ids that would not stay one folder below media/.
 */
#include "library/media_dir.h"

namespace tessary {

bool is_plain_path_component(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return false;
  // The explicit length 3 keeps the NUL in the set; without it the literal would stop before the
  // NUL.
  return id.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::filesystem::path media_root(const std::filesystem::path& library_dir) {
  return library_dir / "media";
}

std::optional<std::filesystem::path> item_media_dir(const std::filesystem::path& library_dir,
                                                    std::string_view id) {
  if (!is_plain_path_component(id)) return std::nullopt;
  return media_root(library_dir) / std::filesystem::path(std::string(id));
}

}  // namespace tessary
