/*
 * Maps an asset-protocol request path to a real file and refuses anything outside the application
 * data folder. The path loses its leading slash and is percent-decoded. It must be non-empty, free
 * of NUL bytes and absolute. Then both the folder and the file are canonicalized, so "..", "." and
 * symbolic links are resolved before the component-wise containment test.
 */
#include "web/asset_scope.h"

#include <algorithm>
#include <system_error>

#include "common/percent_decoding.h"

namespace tessary {

Result<std::filesystem::path> resolve_asset_request(const std::filesystem::path& app_data_dir,
                                                    std::string_view request_path) {
  namespace fs = std::filesystem;
  const auto refused = [&] { return fail("asset not allowed: " + std::string(request_path)); };

  if (request_path.starts_with('/')) request_path.remove_prefix(1);
  const std::string decoded = percent_decode(request_path);
  if (decoded.empty() || decoded.find('\0') != std::string::npos) return refused();
  const fs::path requested(decoded);
  if (!requested.is_absolute()) return refused();

  std::error_code ec;
  const fs::path root = fs::canonical(app_data_dir, ec);
  if (ec) return refused();
  const fs::path file = fs::canonical(requested, ec);
  if (ec || !fs::is_regular_file(file, ec)) return refused();

  // Strictly below the folder: every component of the folder, then at least one more.
  const auto [in_root, in_file] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  // Example: root /a/b with file /a/b/c.jpg leaves in_root at the root's end and in_file on
  // "c.jpg", so it passes. A file equal to the root leaves in_file at the end and is refused, as
  // is /a/bc, which stops in_root on "b".
  if (in_root != root.end() || in_file == file.end()) return refused();
  return file;
}

}  // namespace tessary
