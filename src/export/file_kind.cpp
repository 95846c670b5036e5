/*
 * Sorts archive paths into notes and images by extension and splits them at the last '/'. Both
 * extension checks take the extension from image_extension and compare it exactly against a fixed
 * list.
 */
#include "export/file_kind.h"

#include <array>

#include "export/note_text.h"

namespace tessary {
namespace {

constexpr std::array<std::string_view, 6> kNoteExtensions = {"md",   "markdown", "txt",
                                                             "html", "htm",      "json"};
constexpr std::array<std::string_view, 8> kImageExtensions = {"jpg",  "jpeg", "png",  "gif",
                                                              "webp", "heic", "heif", "avif"};

}  // namespace

// A path without '/' is all name. "a/b/c.md" gives "c.md" here and "a/b" from parent_folder, and a
// trailing '/' gives an empty name.
std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool has_note_extension(std::string_view path) {
  const std::string ext = image_extension(path);
  for (std::string_view known : kNoteExtensions) {
    if (ext == known) return true;
  }
  return false;
}

bool has_image_extension(std::string_view path) {
  const std::string ext = image_extension(path);
  for (std::string_view known : kImageExtensions) {
    if (ext == known) return true;
  }
  return false;
}

std::string_view parent_folder(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace tessary
