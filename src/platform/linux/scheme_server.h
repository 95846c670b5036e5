#pragma once
// The program's own URI schemes in the web view: each request answered by the scheme's handler,
// its file streamed from disk (a byte range through a stream that ends with the range), the
// scheme secure and open to CORS.
#include <webkit2/webkit2.h>

#include <string>

#include "platform/linux/gtk_app.h"

namespace tessary::platform {

// Serves `scheme` in `context` with `handler`.
void serve_scheme(WebKitWebContext* context, const std::string& scheme,
                  const SchemeHandler& handler);

}  // namespace tessary::platform
