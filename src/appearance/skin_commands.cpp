/*
 * Each handler reads its arguments from Args, returns the first argument's error, and calls the
 * matching operation further down, turning that result into JSON. The operations work on the skins
 * folder from skins_dir through the pack-folder helpers. kCommands maps command names to handlers,
 * all run on the main thread, and appearance_commands hands that table out.
 */
#include "appearance/skin_commands.h"

#include <algorithm>
#include <array>

#include "appearance/builtin_skins.h"
#include "appearance/pack_folder.h"
#include "appearance/sidebar_png.h"
#include "appearance/skin_folder.h"
#include "appearance/skin_id.h"
#include "appearance/skin_install.h"
#include "appearance/skin_pack.h"
#include "appearance/skins_dir.h"
#include "common/base64.h"
#include "common/raw_json.h"
#include "common/zip_reader.h"
#include "platform/whole_file.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Refusal texts given to open_pack_file for a path that is not a ZIP, is too large or is not a
// regular file, or cannot be read.
constexpr PackFileTexts kPackFileTexts{
    .not_a_pack = "所选文件不是有效的 .tsskin ZIP 皮肤包。",
    .too_large = "皮肤包超过 8 MB 限制或不是普通文件。",
    .unreadable = "无法读取皮肤包。",
};

Result<Json> list_skins_command(const CommandContext&, const Args& args) {
  auto language = args.text("language");
  if (!language) return fail(language.error());
  return raw_json(skin_list_json(list_skins(*language)));
}

Result<Json> import_skin_command(const CommandContext&, const Args& args) {
  auto path = args.text("path");
  if (!path) return fail(path.error());
  auto language = args.text("language");
  if (!language) return fail(language.error());
  auto skin = import_skin(*path, *language);
  if (!skin) return fail(std::move(skin.error()));
  std::string out;
  skin_info_json(*skin, out);
  return raw_json(std::move(out));
}

Result<Json> delete_skin_command(const CommandContext&, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  if (auto deleted = delete_skin(*id); !deleted) return fail(std::move(deleted.error()));
  return Json(nullptr);
}

Result<Json> skin_artwork_command(const CommandContext&, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  auto artwork = skin_artwork(*id);
  if (!artwork) return fail(std::move(artwork.error()));
  // A skin without readable artwork is a success carrying JSON null, not an error.
  if (!*artwork) return Json(nullptr);
  return Json(std::move(**artwork));
}

Result<Json> skins_directory_command(const CommandContext&, const Args&) {
  auto folder = skins_directory();
  if (!folder) return fail(std::move(folder.error()));
  return Json(std::move(*folder));
}

constexpr std::array<CommandSpec, 5> kCommands{{
    {"list_skins", Runs::Main, list_skins_command},
    {"import_skin", Runs::Main, import_skin_command},
    {"delete_skin", Runs::Main, delete_skin_command},
    {"skin_artwork", Runs::Main, skin_artwork_command},
    {"skins_directory", Runs::Main, skins_directory_command},
}};

}  // namespace

std::vector<SkinInfo> list_skins(std::string_view language) {
  std::vector<SkinInfo> skins = builtin_skins(language);
  auto read = [&](const fs::path& folder, const std::string& id) {
    return read_skin_folder(folder / id, id, language);
  };
  // The lambda reads <folder>/<id> with the folder's own name as the expected id, and
  // &SkinInfo::name is passed along with it; installed skins are appended after the built-ins.
  std::ranges::move(read_pack_folder<SkinInfo>(kSkinsFolder, read, &SkinInfo::name),
                    std::back_inserter(skins));
  return skins;
}

std::string skin_list_json(const std::vector<SkinInfo>& skins) {
  std::string out = "[";
  for (const SkinInfo& skin : skins) {
    // A size above 1 means an object already follows "[", so a comma comes first; an empty list
    // gives "[]".
    if (out.size() > 1) out += ',';
    skin_info_json(skin, out);
  }
  out += ']';
  return out;
}

Result<SkinInfo> import_skin(const fs::path& path, std::string_view language) {
  auto skins = skins_dir();
  // The folder is located, then the archive is opened and screened; the folder is created only
  // after screening passes, so a refused pack writes no files.
  if (!skins) return fail(skins.error());
  auto archive = open_pack_file(path, kSkinPackLimit, kPackFileTexts);
  if (!archive) return fail(std::move(archive.error()));
  auto entries = screen_skin_pack(*archive);
  if (!entries) return fail(entries.error());
  if (auto created = create_pack_folder(*skins, "无法创建皮肤目录"); !created) {
    return fail(std::move(created.error()));
  }
  // install_through_work_folder is given the skins folder and supplies the work path to
  // install_skin_files, which fills it, checks it and moves it into place.
  return install_through_work_folder(*skins, [&](const fs::path& work) {
    return install_skin_files(*entries, *archive, work, language, *skins);
  });
}

Result<void> delete_skin(std::string_view id) {
  // Built-in ids also pass is_valid_skin_id, so both tests are needed to keep the reserved skins
  // undeletable.
  if (!is_valid_skin_id(id) || is_builtin_skin_id(id))
    return fail(std::string("这个皮肤不能删除。"));
  return remove_pack(kSkinsFolder, id, "这个自定义皮肤已不在本机。", "无法删除皮肤");
}

Result<std::optional<std::string>> skin_artwork(std::string_view id) {
  if (is_builtin_skin_id(id) || !is_valid_skin_id(id)) return std::optional<std::string>();
  auto skins = skins_dir();
  if (!skins) return fail(skins.error());
  const fs::path picture = *skins / std::string(id) / "sidebar.png";
  std::error_code ec;
  const auto size = fs::file_size(picture, ec);
  // The size is checked before reading, so an oversized file is never loaded, and checked again
  // after reading in case the file changed between the two steps.
  if (ec || size > kSidebarPngLimit) return std::optional<std::string>();
  auto bytes = platform::read_whole_file(picture);
  if (!bytes || !*bytes || (*bytes)->size() > kSidebarPngLimit) {
    return std::optional<std::string>();
  }
  // The whole file becomes a base64 data URL that a page can use directly as an image source.
  return "data:image/png;base64," + base64_encode(**bytes);
}

Result<std::string> skins_directory() {
  return pack_folder_text(kSkinsFolder);
}

std::span<const CommandSpec> appearance_commands() {
  return kCommands;
}

}  // namespace tessary
