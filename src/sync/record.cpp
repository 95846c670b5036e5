/*
 * Checks sync records, writes them out as JSON and compares them. The checks stop at the first
 * invalid id, path or rule and give its error text.
 */
#include "sync/record.h"

#include <fmt/format.h>

#include "common/json_text.h"
#include "library/item_json.h"
#include "sync/media_files.h"
#include "sync/sync_id.h"
#include "sync/sync_path.h"

namespace tessary {

Result<void> validate_record(const Record& record) {
  if (auto r = check_sync_id(record.id); !r) return r;
  if (auto r = validate_sync_id(record.revision); !r) return r;
  if (auto r = validate_sync_id(record.mediaRevision); !r) return r;
  if (!record.item) {
    // A tombstone must carry no files.
    if (!record.files.empty()) return fail("同步删除记录无效");
    return {};
  }
  if (record.item->id != record.id || record.item->status == ItemStatus::Pending) {
    return fail("同步记录无效");
  }
  // Every media file the item names must appear in files. Files may also list paths the item does
  // not name, and those are only checked for validity.
  for (const std::string& path : media_file_list(record.item->assets)) {
    if (auto r = validate_sync_path(record.id, path); !r) return r;
    if (!record.files.contains(path)) return fail("同步媒体清单不完整");
  }
  for (const auto& [path, size] : record.files) {
    if (auto r = validate_sync_path(record.id, path); !r) return r;
  }
  return {};
}

void serialize_record(std::string& out, const Record& record) {
  out += "{\"id\":";
  append_json_string(out, record.id);
  out += ",\"revision\":";
  append_json_string(out, record.revision);
  out += ",\"mediaRevision\":";
  append_json_string(out, record.mediaRevision);
  // Example: a tombstone with no files ends as ...,"modifiedAt":5,"item":null,"files":{}}.
  fmt::format_to(std::back_inserter(out), ",\"modifiedAt\":{},\"item\":", record.modifiedAt);
  if (record.item) {
    serialize_item(out, *record.item);
  } else {
    out += "null";
  }
  out += ",\"files\":{";
  bool first = true;
  for (const auto& [path, size] : record.files) {
    if (!first) out += ',';
    first = false;
    append_json_string(out, path);
    fmt::format_to(std::back_inserter(out), ":{}", size);
  }
  out += "}}";
}

bool record_is_newer(const Record& a, const Record& b) {
  // Example: with equal modifiedAt 5 and revisions "b" and "a", the "b" record wins; when both
  // fields are equal, neither wins.
  if (a.modifiedAt != b.modifiedAt) return a.modifiedAt > b.modifiedAt;
  return a.revision > b.revision;
}

}  // namespace tessary
