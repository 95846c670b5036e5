#include "library/parallel_parts.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace tessary {

bool run_in_parts(unsigned parts, const std::function<bool(unsigned)>& part) {
  std::atomic<bool> all{true};
  auto run = [&](unsigned k) {
    try {
      if (!part(k)) all = false;
    } catch (...) {
      all = false;
    }
  };
  std::vector<std::jthread> threads;
  threads.reserve(parts);
  unsigned k = 1;
  try {
    for (; k < parts; ++k) threads.emplace_back(run, k);
  } catch (const std::system_error&) {
    // No more threads to be had: the parts left run here, one after another.
  }
  if (parts > 0) run(0);
  for (; k < parts; ++k) run(k);
  threads.clear();
  return all;
}

unsigned large_read_parts() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

}  // namespace tessary
