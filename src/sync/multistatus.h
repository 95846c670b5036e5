#pragma once
// The device manifests a WebDAV folder listing (a PROPFIND multistatus reply) names, read as the
// reply arrives: only the names found are kept, never the document.
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

// File names "<UUID>.json" (hyphenated UUID of either case, ".json" exact), in byte order.
using DeviceListing = std::set<std::string>;

// The last "/"-separated part of every href whose raw text (entities and percent escapes left as
// they stand, white space kept, CDATA sections and comments left out) is such a name. Elements
// are matched by the part of their name after the first ":", whatever the namespace. Bytes that
// are not UTF-8 read as U+FFFD. Errors: "WebDAV 文件列表无效：{XML fault}", or
// "服务器未返回 WebDAV 文件列表，请检查完整 WebDAV 地址" when no multistatus element opens (one
// written as a single self-closing tag does not count).
class MultistatusReader {
 public:
  MultistatusReader();
  MultistatusReader(const MultistatusReader&) = delete;
  MultistatusReader& operator=(const MultistatusReader&) = delete;
  ~MultistatusReader();

  // Reads the next piece of the body; false once the body is known not to be a listing (the
  // rest need not be read).
  bool add(std::string_view piece);
  // The listing, once the last piece was added.
  Result<DeviceListing> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessary
