#pragma once
// The asset protocol (tessary-asset://localhost/<percent-encoded absolute path>): the pages load
// files below the application data folder through it, and nothing else.
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace tessary {

// `request_path` is the request URI's path ("/%2Fhome%2F...%2Fa.jpg"). Decodes it, resolves "..",
// "." and symbolic links, and answers the real path of a regular file that lies below the (real)
// application data folder; anything else fails with a text naming the request.
Result<std::filesystem::path> resolve_asset_request(const std::filesystem::path& app_data_dir,
                                                    std::string_view request_path);

}  // namespace tessary
