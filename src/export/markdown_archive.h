#pragma once
// The Markdown ZIP export: every ready item (or every ready starred one), oldest first, as
// items/<NNNN>-<slug>/index.md with its pictures in images/, then manifest.json and the catalog
// index.md at the top.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "library/item.h"

namespace tessary {

class LibraryStore;

// The reply of the export, keys in this order.
struct ExportSummary {
  std::uint64_t itemCount = 0;
  std::uint64_t imageCount = 0;
  std::uint64_t skippedAssetCount = 0;  // videos and pictures whose file cannot be read
  std::uint64_t leftOutCount = 0;  // items of the chosen ones not archived yet (pending or failed)

  Json to_json() const;
  bool operator==(const ExportSummary&) const = default;
};

// A copy of the next item at or after `position` that is ready (and starred, with
// `favorites_only`); `position` moves past it. None at the end.
std::optional<Item> next_exportable_item(std::span<const Item> items, std::size_t& position,
                                         bool favorites_only);

// Copies the exportable items under the library lock, counting the pending and failed ones of
// the chosen kind that it leaves out, then writes the archive to `dest` without it. Failures:
// "还没有星标收藏" / "还没有可导出的收藏" (nothing to export, no file made),
// "无法创建文件：{cause}", or the ZIP writer's own text. The archive replaces `dest` only once it
// is complete: after a later failure `dest` is left empty. `version` is written as appVersion. A
// picture that cannot be read, also one that goes while the archive is written, is skipped and
// counted. `before_close` runs just before the archive is written out (tests).
Result<ExportSummary> write_markdown_archive(const std::filesystem::path& dest, bool favorites_only,
                                             std::string_view version, LibraryStore& store,
                                             const std::function<void()>& before_close = {});

}  // namespace tessary
