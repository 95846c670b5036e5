#pragma once
// The device manifests a WebDAV folder listing (a PROPFIND multistatus reply) names.
#include <set>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

// File names "<UUID>.json" (hyphenated UUID of either case, ".json" exact), in byte order.
using DeviceListing = std::set<std::string>;

// The last "/"-separated part of every href whose raw text (entities and percent escapes left as
// they stand, white space kept) is such a name. Errors: "WebDAV 文件列表无效：{XML fault}", or
// "服务器未返回 WebDAV 文件列表，请检查完整 WebDAV 地址" when no multistatus element opens.
Result<DeviceListing> parse_multistatus(std::string_view body);

}  // namespace tessary
