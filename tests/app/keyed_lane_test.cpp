#include "app/keyed_lane.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace std::chrono_literals;

// Jobs that block until the test opens the gate, counting how many run at once (overall and per
// key) and the order in which they ran.
struct Held {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int running = 0;
  int peak = 0;
  std::map<std::string, int> running_by_key;
  int key_overlap = 0;
  std::vector<std::string> ran;

  std::function<void()> job(std::string key, std::string label) {
    return [this, key, label] {
      std::unique_lock l(mutex);
      peak = std::max(peak, ++running);
      if (++running_by_key[key] > 1) ++key_overlap;
      changed.notify_all();
      changed.wait(l, [&] { return open; });
      --running;
      --running_by_key[key];
      ran.push_back(label);
    };
  }
  // Waits until `n` jobs run at once; when they do not come, opens the gate (so that the lane can
  // end) and gives false.
  [[nodiscard]] bool wait_running(int n) {
    std::unique_lock l(mutex);
    if (changed.wait_for(l, 10s, [&] { return running >= n; })) return true;
    open = true;
    changed.notify_all();
    return false;
  }
  void release() {
    std::lock_guard l(mutex);
    open = true;
    changed.notify_all();
  }
};

TEST(KeyedLane, RunsAtMostWidthJobsAtOnce) {
  Held held;
  KeyedLane lane(3);
  for (int i = 0; i < 9; ++i) lane.start("item-" + std::to_string(i), held.job("k", "j"));
  ASSERT_TRUE(held.wait_running(3));
  held.release();
  lane.wait_idle();
  EXPECT_EQ(held.peak, 3);
  EXPECT_EQ(held.ran.size(), 9u);
}

TEST(KeyedLane, SecondStartOfARunningKeyWaitsAndRunsAfterIt) {
  Held held;
  KeyedLane lane(4);
  lane.start("a", held.job("a", "first"));
  ASSERT_TRUE(held.wait_running(1));
  lane.start("a", held.job("a", "second"));
  lane.start("a", held.job("a", "third"));  // "a" already waits: nothing more
  lane.start("b", held.job("b", "other"));  // another key passes the waiting one
  ASSERT_TRUE(held.wait_running(2));
  held.release();
  lane.wait_idle();
  EXPECT_EQ(held.key_overlap, 0);
  ASSERT_EQ(held.ran.size(), 3u);
  EXPECT_EQ(std::count(held.ran.begin(), held.ran.end(), "third"), 0);
  // "second" ran after "first" finished.
  EXPECT_LT(std::find(held.ran.begin(), held.ran.end(), "first"),
            std::find(held.ran.begin(), held.ran.end(), "second"));
}

TEST(KeyedLane, AFailingJobEndsOnlyItself) {
  KeyedLane lane(1);
  std::atomic<int> ran{0};
  lane.start("a", [] { throw std::runtime_error("boom"); });
  lane.start("b", [&] { ++ran; });
  lane.wait_idle();
  EXPECT_EQ(ran, 1);
}

TEST(KeyedLane, AJobMayDropTheLastReferenceToItsLane) {
  auto lane = std::make_shared<KeyedLane>(2);
  std::weak_ptr<KeyedLane> watch = lane;
  std::promise<void> released;
  auto gone_inside = std::make_shared<std::promise<bool>>();
  lane->start("a", [owned = lane, go = released.get_future().share(), gone_inside, watch]() mutable {
    // Waits until the test has let go, so that this job holds the only reference.
    if (go.wait_for(10s) != std::future_status::ready) return gone_inside->set_value(false);
    owned.reset();  // the lane ends here, on its own thread, and must not wait for that thread
    gone_inside->set_value(watch.expired());
  });
  lane.reset();
  released.set_value();
  auto outcome = gone_inside->get_future();
  ASSERT_EQ(outcome.wait_for(10s), std::future_status::ready) << "the job did not end";
  EXPECT_TRUE(outcome.get()) << "the lane outlived the job's last reference";
}

}  // namespace
}  // namespace tessary
