/*
 * Wraps an asio thread pool. spawn posts straight to the pool, while spawn_in_order posts to one
 * strand over it, so those tasks never overlap. Each task is wrapped in run_guarded first.
 */
#include "app/runtime.h"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>
#include <thread>

#include "app/guarded_task.h"

namespace tessary {

struct Runtime::Impl {
  explicit Impl(unsigned n) : pool(n), in_order(asio::make_strand(pool)) {}
  asio::thread_pool pool;
  asio::strand<asio::thread_pool::executor_type> in_order;
};

namespace {

auto guarded_task(std::function<void()> task) {
  return [task = std::move(task)] { run_guarded(task); };
}

}  // namespace

// Zero asks for the hardware thread count but never fewer than four: on a two-core machine, four
// threads.
Runtime::Runtime(unsigned threads)
    : impl_(std::make_unique<Impl>(threads ? threads
                                           : std::max(4u, std::thread::hardware_concurrency()))) {}

Runtime::~Runtime() {
  // stop abandons tasks not yet started before the join, whereas join() below waits for them to
  // finish.
  impl_->pool.stop();
  impl_->pool.join();
}

void Runtime::spawn(std::function<void()> task) {
  asio::post(impl_->pool, guarded_task(std::move(task)));
}

void Runtime::spawn_in_order(std::function<void()> task) {
  asio::post(impl_->in_order, guarded_task(std::move(task)));
}

void Runtime::join() {
  impl_->pool.wait();
}

}  // namespace tessary
