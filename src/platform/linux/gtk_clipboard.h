#pragma once
// The system clipboard through GTK (the CLIPBOARD selection), read on the main thread. A read from
// another thread asks the main thread and waits for the answer, at most `main_thread_wait`, so a
// busy main loop makes that read fail instead of blocking its caller for ever.
#include <chrono>
#include <memory>
#include <mutex>

#include "platform/clipboard.h"

namespace tessary::platform {

class GtkTextClipboard final : public Clipboard {
 public:
  explicit GtkTextClipboard(
      std::chrono::milliseconds main_thread_wait = std::chrono::milliseconds(500));
  Result<std::optional<std::string>> read_text() override;

  struct Request;

 private:
  std::chrono::milliseconds main_thread_wait_;
  std::mutex mutex_;
  std::shared_ptr<Request> pending_;  // the read the main thread has not answered yet
};

}  // namespace tessary::platform
