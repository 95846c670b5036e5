/*
 * Chooses the folder for pictures: the stored setting when it is not empty, which skips the
 * platform paths, else "Tessary" inside the Pictures folder when the app resolves one.
 */
#include "library/picture_dir.h"

#include <string>

namespace tessary {

std::optional<std::filesystem::path> default_image_dir(platform::AppHandle& app,
                                                       std::string_view save_images_dir) {
  if (!save_images_dir.empty()) return std::filesystem::path(std::string(save_images_dir));
  auto pictures = app.paths().pictures_dir();
  if (!pictures) return std::nullopt;
  return *pictures / "Tessary";
}

}  // namespace tessary
