#pragma once
// Sync records: one item's state as a device publishes it (the item or a deletion marker, a
// revision, the time of the change and its media files), and a device's manifest of them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/item.h"

namespace tessary {

struct Record {
  std::string id;
  std::string revision;
  std::string mediaRevision;
  std::int64_t modifiedAt = 0;                 // Unix milliseconds
  std::optional<Item> item;                    // none: a tombstone
  std::map<std::string, std::uint64_t> files;  // media path to size, byte order of the paths
  bool operator==(const Record&) const = default;
};

struct Manifest {
  std::uint32_t version = 1;
  std::vector<Record> records;
  bool operator==(const Manifest&) const = default;
};

// Checks ids, the tombstone rule, the item's id and status and that every media file of the item is
// listed with a valid path. Errors: "同步标识无效", "同步删除记录无效", "同步记录无效",
// "同步文件路径无效", "同步媒体清单不完整".
Result<void> validate_record(const Record& record);

// Appends the record as compact JSON (keys id, revision, mediaRevision, modifiedAt, item, files).
void serialize_record(std::string& out, const Record& record);

// Whether `a` wins over `b`: the later modifiedAt, then the larger revision in byte order.
bool record_is_newer(const Record& a, const Record& b);

}  // namespace tessary
