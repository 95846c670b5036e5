#pragma once
// The answer to a request's Range header for a file of a known size: which bytes go out, with what
// status and headers.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessary {

struct ByteRangeAnswer {
  int status = 200;  // 200 (the whole file), 206 (one range) or 416 (nothing to send)
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::vector<std::pair<std::string, std::string>> headers;
};

// `range_header` is the request's Range header ("" without one). One satisfiable byte range
// ("a-b", "a-", "-n") gives 206 with Content-Range and Content-Length; a range that starts past the
// end (or an empty suffix) gives 416 with "bytes */size"; no header, several ranges or anything
// malformed give the whole file with 200. Every answer carries "Accept-Ranges: bytes".
ByteRangeAnswer answer_byte_range(std::string_view range_header, std::uint64_t size);

}  // namespace tessary
