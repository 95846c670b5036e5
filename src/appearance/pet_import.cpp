#include "appearance/pet_import.h"

#include <fcntl.h>
#include <unistd.h>

#include "appearance/pet_file.h"
#include "appearance/pet_install.h"
#include "appearance/pet_pack.h"
#include "appearance/pet_sprite_sheet.h"
#include "appearance/pets_dir.h"
#include "common/zip_reader.h"
#include "library/new_item.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNotAPack = "所选文件不是有效的 .tspet 宠物包。";

bool can_open_for_reading(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

Result<PetInfo> install(std::string_view pet_json, std::string_view sprite_sheet,
                        const fs::path& pets) {
  const fs::path work = pets / (".install-" + install_folder_suffix(new_uuid_v4()));
  std::error_code ec;
  if (!fs::create_directory(work, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
  if (auto created = temp_dir_error(ec); !created) return fail(created.error());
  auto installed = install_pet_files(pet_json, sprite_sheet, work, pets);
  if (!installed) {
    // remove_all removes links themselves, never what they point to.
    std::error_code ignored;
    fs::remove_all(work, ignored);
  }
  return installed;
}

}  // namespace

Result<PetInfo> import_pet(const fs::path& path) {
  auto pets = pets_dir();
  if (!pets) return fail(pets.error());
  std::error_code ec;
  fs::create_directories(*pets, ec);
  if (ec) return fail(with_cause("无法创建宠物目录", ec.message()));
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return fail(std::string(kNotAPack));
  if (!fs::is_regular_file(status) || fs::file_size(path, ec) > kPetPackLimit || ec) {
    return fail(std::string("宠物包超过 12 MB 限制或不是普通文件。"));
  }
  if (!can_open_for_reading(path)) return fail(std::string("无法读取宠物包。"));
  auto archive = ZipReader::open(path);
  if (!archive) return fail(std::string(kNotAPack));
  auto entries = screen_pet_pack(*archive);
  if (!entries) return fail(entries.error());
  auto pet_json = read_pet_pack_entry(*archive, entries->pet_json, kPetJsonLimit);
  if (!pet_json) return fail(pet_json.error());
  auto sprite_sheet = read_pet_pack_entry(*archive, entries->sprite_sheet, kSpriteSheetLimit);
  if (!sprite_sheet) return fail(sprite_sheet.error());
  if (auto frame = check_sprite_sheet(*sprite_sheet); !frame) return fail(frame.error());
  if (auto decoded = check_sprite_sheet_decodes(*sprite_sheet); !decoded) {
    return fail(decoded.error());
  }
  return install(*pet_json, *sprite_sheet, *pets);
}

}  // namespace tessary
