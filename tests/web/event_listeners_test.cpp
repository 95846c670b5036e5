/*
 * Hammers one EventListeners object from eight threads at once to check that listen hands out
 * distinct ids and that unlisten removes only the ids it is given, per label.
 */
#include "web/event_listeners.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace tessary {
namespace {

TEST(EventListeners, IdsStayUniqueAcrossThreads) {
  EventListeners listeners;
  constexpr int kThreads = 8, kEach = 500;
  std::vector<std::vector<std::uint32_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Odd thread numbers use main and even ones use pet, so each label gets four threads.
      const std::string label = t % 2 ? "main" : "pet";
      for (int i = 0; i < kEach; ++i) {
        ids[t].push_back(listeners.listen(label, "notice"));
        (void)listeners.listening(label, "notice");
      }
      // Drops the ids at even positions, leaving 250 per thread still registered.
      for (std::size_t i = 0; i < ids[t].size(); i += 2)
        listeners.unlisten(label, "notice", ids[t][i]);
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::uint32_t> all;
  for (auto& list : ids) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), std::size_t{kThreads * kEach});
  EXPECT_TRUE(listeners.listening("main", "notice"));
  // Odd threads are the main ones; removing their odd positions empties main while pet keeps its
  // listeners.
  for (int t = 1; t < kThreads; t += 2)
    for (std::size_t i = 1; i < ids[t].size(); i += 2)
      listeners.unlisten("main", "notice", ids[t][i]);
  EXPECT_FALSE(listeners.listening("main", "notice"));
  EXPECT_TRUE(listeners.listening("pet", "notice"));
}

}  // namespace
}  // namespace tessary
