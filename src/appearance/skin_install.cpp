/*
 * Writes the screened skin entries into the work folder and validates that folder as a skin. It
 * then moves the folder under the manifest's id and validates it again there.
 */
#include "appearance/skin_install.h"

#include "appearance/pack_folder.h"
#include "appearance/skin_folder.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr PackEntryTexts kEntryTexts{
    .unreadable = "皮肤包内容无法读取。",
    .too_large = "皮肤必需文件过大。",
};

}  // namespace

std::set<std::string> check_distinct_skin_files(const std::vector<SkinPackEntry>& entries) {
  std::set<std::string> names;
  // Equal file names collapse into one element, so a set smaller than the list shows a duplicate.
  for (const SkinPackEntry& entry : entries) names.insert(entry.file_name);
  return names;
}

Result<SkinInfo> install_skin_files(const std::vector<SkinPackEntry>& entries,
                                    const ZipReader& archive, const fs::path& work,
                                    std::string_view language, const fs::path& skins) {
  for (const SkinPackEntry& entry : entries) {
    auto bytes = read_pack_entry(archive, entry.index, entry.limit, kEntryTexts);
    if (!bytes) return fail(bytes.error());
    if (auto written = write_pack_file(work / entry.file_name, *bytes, "无法写出皮肤文件。");
        !written) {
      return fail(written.error());
    }
  }
  // No expected id is given yet, because the work folder's name is not the skin's id, which is
  // known only from the manifest.
  auto checked = read_skin_folder(work, std::nullopt, language);
  if (!checked) return fail(checked.error());
  const std::string& id = checked->id;
  const std::string taken = "ID 为“" + id + "”的皮肤已经安装，请先删除再导入替代版本。";
  if (auto moved = move_into_place(work, skins / id, taken, "无法安装皮肤"); !moved) {
    return fail(moved.error());
  }
  // Reading again at the final place gives the installed folder's SkinInfo, checked against its
  // own name.
  return read_skin_folder(skins / id, id, language);
}

}  // namespace tessary
