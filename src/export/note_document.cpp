/*
 * Builds the JSON document that hands one item to a notes application. The library lock taken by
 * `store.lock()` is held from the search until the document is built, so the `found` pointer into
 * the item list stays valid throughout. Each non-video asset is resolved to a canonical path and
 * checked against the canonical library folder, and the resulting paths sit beside a JSON form of
 * the item.
 */
#include "export/note_document.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "common/unicode_text.h"
#include "library/library_store.h"

namespace tessary {
namespace {

// A generic value: members in byte order of their names.
using SortedJson = nlohmann::json;

// An absent text becomes JSON null rather than a missing key, so readers always find every member.
SortedJson optional_text(const std::optional<std::string>& text) {
  return text ? SortedJson(*text) : SortedJson(nullptr);
}

// Each asset gets its kind and file, and `videoFile` only when the asset has one; every item field
// is always written.
SortedJson sorted_item(const Item& item) {
  SortedJson assets = SortedJson::array();
  for (const Asset& asset : item.assets) {
    SortedJson entry{{"kind", std::string(asset_kind_text(asset.kind))}, {"file", asset.file}};
    if (asset.videoFile) entry["videoFile"] = *asset.videoFile;
    assets.push_back(std::move(entry));
  }
  return SortedJson{{"id", item.id},
                    {"url", item.url},
                    {"title", item.title},
                    {"text", item.text},
                    {"sourceName", item.sourceName},
                    {"author", optional_text(item.author)},
                    {"createdAt", format_rfc3339_utc(item.createdAt)},
                    {"status", std::string(item_status_text(item.status))},
                    {"error", optional_text(item.error)},
                    {"assets", std::move(assets)},
                    {"collection", item.collection},
                    {"tags", item.tags},
                    {"favorite", item.favorite},
                    {"likeCount", optional_text(item.likeCount)},
                    {"commentCount", optional_text(item.commentCount)}};
}

// Whether `path` is `folder` or lies below it, compared component by component.
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // With four iterators, mismatch stops at the shorter range, so `path` is inside only when all of
  // `folder`'s components matched. For example, /a/b against /a/b/c.jpg is inside, /a/b against
  // /a/bc is not, and /a/b against /a is not.
  auto [folder_end, path_at] =
      std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end();
}

}  // namespace

Result<Json> notes_export_document(LibraryStore& store, std::string_view id) {
  auto library = store.lock();
  const Item* found = nullptr;
  for (const Item& item : library->items) {
    if (item.id == id) {
      found = &item;
      break;
    }
  }
  if (!found) return fail("找不到这条收藏");
  std::error_code error;
  // Canonical form resolves links and ".." so the inside check compares real locations. The same
  // `error` object is reused for every later call.
  const std::filesystem::path root = std::filesystem::canonical(library->library_dir, error);
  if (error) return fail(error.message());
  SortedJson images = SortedJson::array();
  for (const Asset& asset : found->assets) {
    // Only video assets are skipped, so the still of a live photo is kept.
    if (asset.kind == AssetKind::Video) continue;
    // Canonicalizing fails for a file that does not exist yet, and that failure is reported as an
    // unfinished download.
    const std::filesystem::path path =
        std::filesystem::canonical(library->library_dir / asset.file, error);
    if (error) return fail("图片尚未下载完成，请完成采集后再导出。");
    if (!inside(path, root)) return fail("图片路径无效");
    // Converted so that the JSON string holds valid UTF-8 whatever bytes the path has.
    images.push_back(to_valid_utf8(path.string()));
  }
  SortedJson document{{"images", std::move(images)}, {"item", sorted_item(*found)}};
  return Json(document);
}

}  // namespace tessary
