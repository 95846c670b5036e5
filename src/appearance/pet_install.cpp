#include "appearance/pet_install.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "appearance/pet_folder.h"
#include "common/ascii.h"
#include "platform/file_system.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUnwritable = "无法写出宠物文件。";

Result<void> write_new_file(const fs::path& path, std::string_view bytes) {
  if (!platform::write_new_file(platform::file_system(), path, bytes)) {
    return fail(std::string(kUnwritable));
  }
  return {};
}

// Whether anything stands at the path: an existing file or folder, or a link, even a broken one.
bool name_taken(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 || ::lstat(path.c_str(), &st) == 0;
}

// One rename that fails when the target name exists, so an existing folder is never replaced.
Result<void> move_into_place(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  return fail(with_cause("无法安装宠物", std::generic_category().message(errno)));
}

}  // namespace

std::string install_folder_suffix(std::string_view uuid) {
  std::string digits;
  for (char c : uuid) {
    if (c != '-') digits.push_back(ascii_lower(c));
  }
  return digits;
}

Result<void> temp_dir_error(const std::error_code& creation) {
  if (!creation) return {};
  return fail(with_cause("无法创建临时目录", creation.message()));
}

Result<PetInfo> install_pet_files(std::string_view pet_json, std::string_view sprite_sheet,
                                  const fs::path& work, const fs::path& pets) {
  if (auto written = write_new_file(work / "pet.json", pet_json); !written) {
    return fail(written.error());
  }
  if (auto written = write_new_file(work / "spritesheet.webp", sprite_sheet); !written) {
    return fail(written.error());
  }
  auto checked = read_pet_folder(work, "local", "Tessary", std::nullopt);
  if (!checked) return fail(checked.error());
  const std::string& reference = checked->reference;
  const std::string id = reference.substr(reference.find(':') + 1);
  const fs::path target = pets / id;
  if (name_taken(target)) {
    return fail(std::string("同 ID 的宠物已经安装，请先删除再导入替代版本。"));
  }
  if (auto moved = move_into_place(work, target); !moved) return fail(moved.error());
  return read_pet_folder(pets, "local", "Tessary", id);
}

}  // namespace tessary
