#pragma once
// The answer to a request for one of the program's files, the same whether the web view asked
// through one of the program's schemes or the media player through the loopback server.
#include <cstdint>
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

}  // namespace tessary::platform
