#pragma once
// A web server on the loopback address, from which the pages read what the web view will not take
// from the program's own schemes, or takes slowly: the media player's files (it plays video only
// from http: addresses) and the large command replies (a body comes from it several times faster,
// and off the window's thread). Every file request is answered by the same handler as the asset
// scheme: the `path` it is given is the request's path after the server's own first segment, still
// percent-encoded ("/%2Fhome%2F...%2Fa.mp4"), and it is called on the server's thread.
#include <string>

#include "platform/scheme_response.h"

namespace tessary::platform {

class LoopbackServer {
 public:
  virtual ~LoopbackServer() = default;
  // The address a file's path is appended to: "http://127.0.0.1:<port>/<secret>". It holds the
  // run's secret: it goes to the program's own pages only, never to a log.
  virtual const std::string& base_url() const = 0;
  // Keeps a large reply's JSON text for one read and gives the address it is read from:
  // base_url() + "/.reply/<token>", the token new and unguessable. The first GET takes it; a token
  // read once, dropped for newer replies or older than the time-out is unknown. The address goes to
  // the program's own pages only. Safe to call from any thread.
  virtual std::string keep_reply(std::string text) = 0;
};

}  // namespace tessary::platform
