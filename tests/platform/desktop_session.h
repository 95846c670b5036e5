#pragma once
// What the suites on the real desktop (Xvfb in CI) share: whether there is a display and a program,
// and running the main loop until something has happened.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace tessary::platform {

inline bool on_display() {
  return std::getenv("DISPLAY") && gtk_init_check(nullptr, nullptr);
}

inline bool have_program(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs the main loop until `done` or the time is up.
template <class Done>
bool pump_until(Done done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace tessary::platform
