#pragma once
// The async runtime: a pool of threads for command bodies and background tasks. An exception that
// escapes a task ends only that task.
#include <functional>
#include <memory>

namespace tessary {

class Runtime {
 public:
  explicit Runtime(unsigned threads = 0);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  void spawn(std::function<void()> task);
  // Runs the task on the pool after every task given here before it has ended: one at a time, in
  // the order given.
  void spawn_in_order(std::function<void()> task);
  // Waits for every task spawned so far (tests only; the program never joins its runtime).
  void join();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessary
