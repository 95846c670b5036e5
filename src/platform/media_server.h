#pragma once
// A web server on the loopback address that the pages' media player reads files from: the web
// view plays video only from http: addresses, never from the program's own schemes. Every request
// is answered by the same handler as the asset scheme.
#include <functional>
#include <string>

#include "platform/scheme_response.h"

namespace tessary::platform {

// `path` is the request's path after the server's own first segment, still percent-encoded
// ("/%2Fhome%2F...%2Fa.mp4"); `range` its Range header ("" without one). Called on the server's
// thread.
using MediaHandler =
    std::function<SchemeResponse(const std::string& path, const std::string& range)>;

class MediaServer {
 public:
  virtual ~MediaServer() = default;
  // The address a file's path is appended to: "http://127.0.0.1:<port>/<secret>". It holds the
  // run's secret: it goes to the program's own pages only, never to a log.
  virtual const std::string& base_url() const = 0;
};

}  // namespace tessary::platform
