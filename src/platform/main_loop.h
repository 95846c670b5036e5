#pragma once
// The event loop on the main thread: work handed to it from other threads, and the way out.
#include <functional>

namespace tessary::platform {

class MainLoop {
 public:
  virtual ~MainLoop() = default;
  // Runs `task` on the main thread soon; callable from any thread.
  virtual void post(std::function<void()> task) = 0;
  // Asks the event loop to end; the process exits with `code`.
  virtual void exit(int code) = 0;
};

}  // namespace tessary::platform
