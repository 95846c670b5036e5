#pragma once
// A lane of background jobs with threads of its own: at most `width` jobs run at once, and jobs of
// one key never overlap. A job started while its key's job runs waits for it and then runs; a
// start for a key that already waits adds nothing. Jobs run in the order they were started, but a
// job whose key is busy lets later ones pass.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tessary {

class KeyedLane {
 public:
  explicit KeyedLane(unsigned width);
  // Stops taking new jobs and waits for the running ones (a job that drops the last reference to
  // the lane from inside the lane is not waited for); jobs still waiting are dropped.
  ~KeyedLane();
  KeyedLane(const KeyedLane&) = delete;
  KeyedLane& operator=(const KeyedLane&) = delete;

  void start(std::string key, std::function<void()> job);
  // Waits until no job runs or waits (tests and benchmarks).
  void wait_idle();
  unsigned width() const { return width_; }

 private:
  struct Core;
  unsigned width_;
  std::shared_ptr<Core> core_;
  std::vector<std::thread> threads_;
};

}  // namespace tessary
