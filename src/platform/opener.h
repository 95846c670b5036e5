#pragma once
// Hands a URL to the system's default handler, or shows a file selected in the file manager.
#include <string>

#include "common/result.h"

namespace tessary::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  virtual Result<void> open_url(const std::string& url) = 0;
  virtual Result<void> reveal(const std::string& path) = 0;
};

}  // namespace tessary::platform
