#pragma once
// A web server on the loopback address that the pages' media player reads files from: the web
// view plays video only from http: addresses, never from the program's own schemes. Every request
// is answered by the same handler as the asset scheme.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessary::platform {

// The answer to one request, as the asset scheme gives it.
struct MediaAnswer {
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

// `path` is the request's path after the server's own first segment, still percent-encoded
// ("/%2Fhome%2F...%2Fa.mp4"); `range` its Range header ("" without one). Called on the server's
// thread.
using MediaHandler = std::function<MediaAnswer(const std::string& path, const std::string& range)>;

class MediaServer {
 public:
  virtual ~MediaServer() = default;
  // The address a file's path is appended to: "http://127.0.0.1:<port>/<secret>". It holds the
  // run's secret: it goes to the program's own pages only, never to a log.
  virtual const std::string& base_url() const = 0;
};

}  // namespace tessary::platform
