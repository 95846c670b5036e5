#include "app/runtime.h"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <cstdio>
#include <exception>
#include <thread>

namespace tessary {

struct Runtime::Impl {
  explicit Impl(unsigned n) : pool(n) {}
  asio::thread_pool pool;
};

Runtime::Runtime(unsigned threads)
    : impl_(std::make_unique<Impl>(threads ? threads
                                           : std::max(4u, std::thread::hardware_concurrency()))) {}

Runtime::~Runtime() {
  impl_->pool.stop();
  impl_->pool.join();
}

void Runtime::spawn(std::function<void()> task) {
  asio::post(impl_->pool, [task = std::move(task)] {
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "task failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "task failed\n");
    }
  });
}

void Runtime::join() {
  impl_->pool.wait();
}

}  // namespace tessary
