#pragma once
// One item as a JSON document with the absolute paths of its picture files, for a notes
// application.
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "library/item.h"

namespace tessary {

class LibraryStore;

// {"images": [...], "item": {...}}: the canonical path of each picture (the still of a live photo;
// no video), each inside the canonical library folder. Holds the library lock throughout.
// Failures: "找不到这条收藏", the file system's text for the library folder,
// "图片尚未下载完成，请完成采集后再导出。" for a picture that cannot be resolved, "图片路径无效"
// for one outside the library folder.
Result<Json> notes_export_document(LibraryStore& store, std::string_view id);

}  // namespace tessary
