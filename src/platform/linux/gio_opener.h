#pragma once
// Opens URLs with the desktop's default handler and shows files in the file manager.
#include "platform/opener.h"

namespace tessary::platform {

class GioOpener final : public Opener {
 public:
  Result<void> open_url(const std::string& url) override;
  // Asks the file manager (org.freedesktop.FileManager1) to show the file selected; without one,
  // opens the folder that holds it.
  Result<void> reveal(const std::string& path) override;
};

}  // namespace tessary::platform
