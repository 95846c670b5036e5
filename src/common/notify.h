#pragma once
// A wake-up signal that keeps at most one pending wake-up for its next waiter.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tessary {

class Notify {
 public:
  void notify_one() {
    {
      std::lock_guard l(mutex_);
      pending_ = true;
    }
    cv_.notify_one();
  }
  // True when woken (the pending wake-up is consumed), false when the time ran out.
  bool wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock l(mutex_);
    bool woken = cv_.wait_for(l, timeout, [&] { return pending_; });
    pending_ = false;
    return woken;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool pending_ = false;
};

}  // namespace tessary
