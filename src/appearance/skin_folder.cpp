/*
 * Validates one skin folder, installed or freshly unpacked, in a fixed order. It checks that both
 * files exist, then their type and size, then the manifest's shape, then each value, then the
 * sidebar's bytes. It returns the first failure's message, or a SkinInfo built from the manifest
 * in the requested language. Because of this order, a missing file is reported before an oversized
 * one, and sidebar.png is read only after the manifest passes.
 */
#include "appearance/skin_folder.h"

#include <system_error>

#include "appearance/sidebar_png.h"
#include "appearance/skin_id.h"
#include "appearance/skin_manifest.h"
#include "appearance/skin_text.h"
#include "platform/whole_file.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

Result<std::string> read_whole(const fs::path& path) {
  auto bytes = platform::read_whole_file(path);
  // A read error and an empty result both fail with an empty message; every caller replaces it
  // with its own text.
  if (!bytes || !*bytes) return fail(std::string());
  return std::move(**bytes);
}

bool names_valid(const SkinManifest& m) {
  return is_valid_skin_name(m.name) && !longer_than_200(m.description) &&
         !localized_names_invalid(m.localizedNames) &&
         !localized_descriptions_invalid(m.localizedDescriptions);
}

}  // namespace

Result<SkinInfo> read_skin_folder(const fs::path& folder,
                                  std::optional<std::string_view> expected_id,
                                  std::string_view language) {
  const fs::path manifest_path = folder / "manifest.json";
  const fs::path sidebar_path = folder / "sidebar.png";
  std::error_code ec;
  const fs::file_status manifest_status = fs::status(manifest_path, ec);
  if (ec || !fs::exists(manifest_status)) return fail(std::string("皮肤缺少 manifest.json。"));
  const fs::file_status sidebar_status = fs::status(sidebar_path, ec);
  if (ec || !fs::exists(sidebar_status)) return fail(std::string("皮肤缺少 sidebar.png。"));

  // fs::file_size runs only for a regular file, and the !ec after it catches a failed size query;
  // sidebar_fits includes manifest_fits, so both size problems share one message.
  const bool manifest_fits = fs::is_regular_file(manifest_status) &&
                             fs::file_size(manifest_path, ec) <= kManifestLimit && !ec;
  const bool sidebar_fits = manifest_fits && fs::is_regular_file(sidebar_status) &&
                            fs::file_size(sidebar_path, ec) <= kSidebarPngLimit && !ec;
  if (!sidebar_fits) return fail(std::string("皮肤必需文件缺失或过大。"));

  auto bytes = read_whole(manifest_path);
  if (!bytes) return fail(std::string("无法读取 manifest.json。"));
  auto manifest = read_skin_manifest(*bytes);
  if (!manifest) return fail(std::string("manifest.json 缺少必填字段或 JSON 格式无效。"));
  const SkinManifest& m = *manifest;
  if (m.format != "tessary-skin") {
    return fail(std::string("这不是 Tessary 皮肤包（format 必须是 tessary-skin）。"));
  }
  if (m.schemaVersion != 1) return fail(std::string("此皮肤使用了不支持的格式版本。"));
  if (!is_valid_skin_id(m.id) || is_builtin_skin_id(m.id)) {
    return fail(std::string("皮肤 ID 无效或已保留给内置皮肤。"));
  }
  // When listing, a folder whose manifest names a different id is refused, which keeps folder
  // names and ids equal.
  if (expected_id && m.id != *expected_id) {
    return fail(std::string("安装目录与清单中的皮肤 ID 不一致。"));
  }
  if (!names_valid(m)) return fail(std::string("manifest.json 的皮肤名称或说明无效。"));
  if (m.artwork != "sidebar.png") return fail(std::string("artwork 字段必须是 sidebar.png。"));
  if (m.appearance != "light" && m.appearance != "dark") {
    return fail(std::string("appearance 字段必须是 light 或 dark。"));
  }
  if (auto checked = check_skin_palette(m.colors); !checked) return fail(checked.error());
  auto sidebar = read_whole(sidebar_path);
  if (!sidebar) return fail(std::string("无法读取 sidebar.png。"));
  if (auto checked = check_sidebar_png(*sidebar); !checked) return fail(checked.error());

  SkinInfo info;
  info.id = m.id;
  info.name = localized_text(m.name, m.localizedNames, language);
  // A missing description becomes the empty text before localisation.
  info.description = localized_text(m.description.value_or(""), m.localizedDescriptions, language);
  info.appearance = m.appearance;
  info.builtIn = false;
  info.palette = m.colors;
  // hasArtwork is always true here, because sidebar.png has just passed check_sidebar_png.
  info.hasArtwork = true;
  return info;
}

}  // namespace tessary
