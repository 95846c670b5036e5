#include "appearance/skin_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "appearance/builtin_skins.h"
#include "appearance/sidebar_png.h"
#include "appearance/skin_folder.h"
#include "appearance/skin_id.h"
#include "appearance/skin_install.h"
#include "appearance/skin_pack.h"
#include "appearance/skins_dir.h"
#include "common/base64.h"
#include "common/raw_json.h"
#include "common/unicode_text.h"
#include "common/zip_reader.h"
#include "library/new_item.h"
#include "platform/whole_file.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNotAPack = "所选文件不是有效的 .tsskin ZIP 皮肤包。";

bool can_open_for_reading(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string work_folder_name() {
  std::string uuid = new_uuid_v4();
  std::erase(uuid, '-');
  return ".install-" + uuid;
}

Result<SkinInfo> install_pack(const ZipReader& archive, const std::vector<SkinPackEntry>& entries,
                              const fs::path& skins, std::string_view language) {
  std::error_code ec;
  fs::create_directories(skins, ec);
  if (auto created = skin_dir_error(ec); !created) return fail(created.error());
  const fs::path work = skins / work_folder_name();
  if (!fs::create_directory(work, ec)) {
    if (!ec) ec = std::make_error_code(std::errc::file_exists);
    return fail(with_cause("无法创建临时目录", ec.message()));
  }
  auto installed = install_skin_files(entries, archive, work, language, skins);
  if (!installed) {
    // remove_all removes links themselves, never what they point to.
    std::error_code ignored;
    fs::remove_all(work, ignored);
  }
  return installed;
}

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
  auto folder = skins_dir();
  if (!folder) return skins;
  std::error_code ec;
  fs::directory_iterator listing(*folder, ec);
  if (ec) return skins;
  std::vector<SkinInfo> installed;
  for (; listing != fs::directory_iterator(); listing.increment(ec)) {
    if (ec) break;
    const fs::path& path = listing->path();
    const std::string name = to_valid_utf8(path.filename().string());
    if (name.starts_with('.') || !is_valid_skin_id(name)) continue;
    std::error_code status_error;
    const fs::file_status status = fs::symlink_status(path, status_error);
    if (status_error || !fs::is_directory(status)) continue;
    if (auto skin = read_skin_folder(path, name, language)) installed.push_back(std::move(*skin));
  }
  std::ranges::stable_sort(installed, {}, &SkinInfo::name);
  std::ranges::move(installed, std::back_inserter(skins));
  return skins;
}

std::string skin_list_json(const std::vector<SkinInfo>& skins) {
  std::string out = "[";
  for (const SkinInfo& skin : skins) {
    if (out.size() > 1) out += ',';
    skin_info_json(skin, out);
  }
  out += ']';
  return out;
}

Result<SkinInfo> import_skin(const fs::path& path, std::string_view language) {
  auto skins = skins_dir();
  if (!skins) return fail(skins.error());
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return fail(std::string(kNotAPack));
  if (!fs::is_regular_file(status) || fs::file_size(path, ec) > kSkinPackLimit || ec) {
    return fail(std::string("皮肤包超过 8 MB 限制或不是普通文件。"));
  }
  if (!can_open_for_reading(path)) return fail(std::string("无法读取皮肤包。"));
  auto archive = ZipReader::open(path);
  if (!archive) return fail(std::string(kNotAPack));
  auto entries = screen_skin_pack(*archive);
  if (!entries) return fail(entries.error());
  return install_pack(*archive, *entries, *skins, language);
}

Result<void> delete_skin(std::string_view id) {
  if (!is_valid_skin_id(id) || is_builtin_skin_id(id))
    return fail(std::string("这个皮肤不能删除。"));
  auto skins = skins_dir();
  if (!skins) return fail(skins.error());
  const fs::path folder = *skins / std::string(id);
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) {
    return fail(std::string("这个自定义皮肤已不在本机。"));
  }
  fs::remove_all(folder, ec);
  if (ec) return fail(with_cause("无法删除皮肤", ec.message()));
  return {};
}

Result<std::optional<std::string>> skin_artwork(std::string_view id) {
  if (is_builtin_skin_id(id) || !is_valid_skin_id(id)) return std::optional<std::string>();
  auto skins = skins_dir();
  if (!skins) return fail(skins.error());
  const fs::path picture = *skins / std::string(id) / "sidebar.png";
  std::error_code ec;
  const auto size = fs::file_size(picture, ec);
  if (ec || size > kSidebarPngLimit) return std::optional<std::string>();
  auto bytes = platform::read_whole_file(picture);
  if (!bytes || !*bytes || (*bytes)->size() > kSidebarPngLimit) {
    return std::optional<std::string>();
  }
  return "data:image/png;base64," + base64_encode(**bytes);
}

Result<std::string> skins_directory() {
  auto skins = skins_dir();
  if (!skins) return fail(skins.error());
  return to_valid_utf8(skins->string());
}

std::span<const CommandSpec> appearance_commands() {
  return kCommands;
}

}  // namespace tessary
