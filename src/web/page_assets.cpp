/*
 * Resolves a request path against the asset table by trying the exact path, then the path with
 * ".html", then its "index.html", then the main page. The first hit is served with a content type
 * taken from its key, and four misses give status 500.
 */
#include "web/page_assets.h"

#include <array>

#include "common/percent_decoding.h"
#include "web/content_type.h"

namespace tessary {

PageResponse resolve_page_asset(const AssetTable& table, std::string_view request_path) {
  // A trailing slash is dropped, so "/pet/" is looked up the same way as "/pet".
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = utf8_lossy(percent_decode(request_path));
  if (path.empty()) {
    path = "index.html";
  } else if (path.starts_with('/')) {
    path.erase(0, 1);
  }

  const std::array<std::string, 4> keys{"/" + path, "/" + path + ".html",
                                        "/" + path + "/index.html", std::string("/index.html")};
  for (const std::string& key : keys) {
    if (auto bytes = table.find_asset(key)) {
      return {200, key, std::string(content_type_for(key)), std::move(*bytes)};
    }
  }
  const std::string text = "asset not found: " + path;
  return {500, "", "text/plain; charset=utf-8",
          std::vector<std::uint8_t>(text.begin(), text.end())};
}

}  // namespace tessary
