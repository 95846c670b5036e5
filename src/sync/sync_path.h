#pragma once
// The media path of a sync record: media/<item id>/<file name>, nothing else.
#include <string_view>

#include "common/result.h"

namespace tessary {

// Fails with "同步文件路径无效" unless the item id passes check_sync_id and the path is exactly
// three "/"-separated pieces "media", the item id (byte for byte) and a file name that is not
// empty, "." or "..", with no backslash or colon anywhere.
Result<void> validate_sync_path(std::string_view item_id, std::string_view path);

}  // namespace tessary
