#include "app/keyed_lane.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "app/guarded_task.h"

namespace tessary {

// What the threads share; it outlives the lane while a thread still runs.
struct KeyedLane::Core {
  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable idle;
  std::deque<std::string> queue;  // keys that wait, in start order
  std::unordered_map<std::string, std::function<void()>> waiting;
  std::unordered_set<std::string> running;
  std::size_t idle_threads = 0;
  bool stopping = false;

  void serve() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      auto next = std::find_if(queue.begin(), queue.end(),
                               [&](const std::string& key) { return !running.contains(key); });
      if (next == queue.end()) {
        ++idle_threads;
        work.wait(lock);
        --idle_threads;
        continue;
      }
      std::string key = std::move(*next);
      queue.erase(next);
      auto node = waiting.extract(key);
      running.insert(key);
      lock.unlock();
      run_guarded(node.mapped());
      // The job's captures go before the lock is taken again.
      node.mapped() = nullptr;
      lock.lock();
      running.erase(key);
      if (queue.empty() && running.empty()) idle.notify_all();
    }
  }
};

KeyedLane::KeyedLane(unsigned width)
    : width_(std::max(1u, width)), core_(std::make_shared<Core>()) {}

KeyedLane::~KeyedLane() {
  decltype(core_->waiting) dropped;
  {
    std::lock_guard lock(core_->mutex);
    core_->stopping = true;
    core_->queue.clear();
    dropped.swap(core_->waiting);
  }
  core_->work.notify_all();
  dropped.clear();
  for (std::thread& t : threads_) {
    // The lane's last owner may be a job of its own, ending on one of these threads.
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();
    } else if (t.joinable()) {
      t.join();
    }
  }
}

void KeyedLane::start(std::string key, std::function<void()> job) {
  std::lock_guard lock(core_->mutex);
  if (core_->stopping || core_->waiting.contains(key)) return;
  core_->waiting.emplace(key, std::move(job));
  core_->queue.push_back(std::move(key));
  if (threads_.size() < width_ && core_->queue.size() > core_->idle_threads) {
    threads_.emplace_back([core = core_] { core->serve(); });
  }
  core_->work.notify_one();
}

void KeyedLane::wait_idle() {
  std::unique_lock lock(core_->mutex);
  core_->idle.wait(lock, [&] { return core_->queue.empty() && core_->running.empty(); });
}

}  // namespace tessary
