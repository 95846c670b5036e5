#pragma once
// The loopback server on libmicrohttpd: 127.0.0.1 on a port the system picks, one thread of its
// own, files streamed from their offset without being read whole. A request is answered only when
// its Host header names this address exactly (a page of another site reaching it through a DNS name
// is refused), its method is GET or HEAD and its first path segment is the run's secret. A kept
// reply is answered once, to a GET only, with the CORS header that lets `page_origin` read it.
#include <memory>

#include "common/result.h"
#include "platform/loopback_server.h"

namespace tessary::platform {

// Starts the server with a new random secret; it stops when the returned object is destroyed.
Result<std::unique_ptr<LoopbackServer>> start_microhttpd_loopback_server(SchemeHandler handler,
                                                                         std::string page_origin);

}  // namespace tessary::platform
