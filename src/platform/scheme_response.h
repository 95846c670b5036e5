#pragma once
// The answer to a request for one of the program's files, the same whether the web view asked
// through one of the program's schemes or the media player through the loopback server.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessary::platform {

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  // When set, the answer is this file, streamed from disk instead of `body`.
  std::string file;
  // Extra response headers (name, value).
  std::vector<std::pair<std::string, std::string>> headers;
  // The part of `file` to send: from this byte, this many bytes (the rest of the file when unset).
  std::uint64_t file_offset = 0;
  std::optional<std::uint64_t> file_length;
};

// Answers one request for a file: `path` is the request URI's path, `range` its Range header (""
// without one). The program's schemes and the loopback server take handlers of this one type.
using SchemeHandler =
    std::function<SchemeResponse(const std::string& path, const std::string& range)>;

}  // namespace tessary::platform
