/*
 * Accepts a record's media path only in the exact form media/<item id>/<name>, by finding the
 * first three slashes and comparing each piece.
 */
#include "sync/sync_path.h"

#include "sync/sync_id.h"

namespace tessary {

Result<void> validate_sync_path(std::string_view item_id, std::string_view path) {
  const auto invalid = [] { return fail("同步文件路径无效"); };
  if (!check_sync_id(item_id)) return invalid();
  const auto first = path.find('/');
  if (first == std::string_view::npos) return invalid();
  const auto second = path.find('/', first + 1);
  if (second == std::string_view::npos) return invalid();
  // A third slash means more than three pieces, so "media/abc/sub/x.jpg" fails here.
  if (path.find('/', second + 1) != std::string_view::npos) return invalid();
  const std::string_view name = path.substr(second + 1);
  if (path.substr(0, first) != "media") return invalid();
  if (path.substr(first + 1, second - first - 1) != item_id) return invalid();
  if (name.empty() || name == "." || name == "..") return invalid();
  // Checked over the whole path, so a backslash or colon fails in any of the three pieces.
  if (path.find_first_of("\\:") != std::string_view::npos) return invalid();
  return {};
}

}  // namespace tessary
