/*
 * Turns a path's native bytes into text through utf8_lossy.
 */
#include "library/path_text.h"

#include "common/percent_decoding.h"

namespace tessary {

std::string path_text(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

}  // namespace tessary
