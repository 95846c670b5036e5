/*
 * Runs one task and reports any exception that escapes it on standard error, with its message when
 * it is a std::exception.
 */
#include "app/guarded_task.h"

#include <cstdio>
#include <exception>

namespace tessary {

void run_guarded(const std::function<void()>& task) {
  try {
    task();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "task failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "task failed\n");
  }
}

}  // namespace tessary
