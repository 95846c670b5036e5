#include "app/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tessary {
namespace {

using namespace std::chrono_literals;

// Tasks given in order run one at a time, in the order given, while other tasks run beside them.
TEST(RuntimeInOrder, RunsOneAtATimeInTheOrderGiven) {
  Runtime runtime{4};
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::promise<void> other_ran;
  for (int i = 0; i < 20; ++i) {
    runtime.spawn_in_order([&, i] {
      const int now = ++running;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(2ms);
      {
        const std::lock_guard lock(mutex);
        order.push_back(i);
      }
      --running;
    });
    if (i == 0) runtime.spawn([&] { other_ran.set_value(); });
  }
  EXPECT_EQ(other_ran.get_future().wait_for(5s), std::future_status::ready);
  runtime.join();
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(most.load(), 1);
}

// A task that throws ends only itself: the tasks after it, in order or not, still run.
TEST(RuntimeInOrder, AFailingTaskEndsOnlyItself) {
  Runtime runtime{1};
  std::atomic<int> ran{0};
  runtime.spawn([] { throw std::runtime_error("boom"); });
  runtime.spawn_in_order([] { throw 7; });
  runtime.spawn_in_order([&] { ++ran; });
  runtime.spawn([&] { ++ran; });
  runtime.join();
  EXPECT_EQ(ran.load(), 2);
}

}  // namespace
}  // namespace tessary
