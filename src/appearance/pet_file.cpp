/*
 * Checks a pet file with lstat, so a symbolic link is judged as itself and refused rather than
 * followed, and only then compares the size with the limit.
 */
#include "appearance/pet_file.h"

#include <sys/stat.h>

#include <string>

namespace tessary {

Result<void> check_pet_file(const std::filesystem::path& path, std::uint64_t limit) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return fail(std::string("宠物文件不存在。"));
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit) {
    return fail(std::string("宠物文件无效或过大。"));
  }
  return {};
}

}  // namespace tessary
