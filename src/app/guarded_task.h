#pragma once
// How a thread of the runtime or a lane runs one task: whatever escapes the task is reported on
// standard error and ends only that task, never the thread.
#include <functional>

namespace tessary {

void run_guarded(const std::function<void()>& task);

}  // namespace tessary
