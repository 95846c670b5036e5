#pragma once
// A value behind a lock that remembers when a holder failed while holding it ("poisoned"), so that
// later holders can treat the value as suspect. Exceptions are the only way a holder fails here.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace tessary {

[[noreturn]] inline void fatal_poisoned(const char* what) {
  std::fprintf(stderr, "fatal: lock %s poisoned by a failed holder\n", what);
  std::fflush(stderr);
  std::abort();
}

template <class T, class Mutex = std::mutex>
class Guarded {
 public:
  template <class... Args>
  explicit Guarded(const char* name, Args&&... args)
      : name_(name), value_(std::forward<Args>(args)...) {}

  template <class Lock>
  class Access {
   public:
    Access(Guarded& owner, Lock lock)
        : owner_(&owner), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}
    Access(Access&&) = delete;
    ~Access() {
      if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    Guarded* owner_;
    Lock lock_;
    int exceptions_;
  };

  // Locks; a poisoned value ends the program (the rule everywhere but where a caller says
  // otherwise).
  Access<std::unique_lock<Mutex>> lock() {
    std::unique_lock l(mutex_);
    if (poisoned_) fatal_poisoned(name_);
    return Access<std::unique_lock<Mutex>>(*this, std::move(l));
  }
  Access<std::shared_lock<Mutex>> read() requires std::is_same_v<Mutex, std::shared_mutex> {
    std::shared_lock l(mutex_);
    if (poisoned_) fatal_poisoned(name_);
    return Access<std::shared_lock<Mutex>>(*this, std::move(l));
  }
  // Locks without the fatal rule, for the one caller that treats a poisoned value as absent.
  template <class F>
  bool try_with(F&& f) {  // false, without calling f, when poisoned
    std::unique_lock l(mutex_);
    if (poisoned_) return false;
    Access<std::unique_lock<Mutex>> a(*this, std::move(l));
    std::forward<F>(f)(*a);
    return true;
  }
  // The value without the lock, for an owner that keeps every writer of it out by other means and
  // only reads it meanwhile, as holders of the lock may.
  T& unguarded() { return value_; }
  void poison_for_test() {
    std::lock_guard l(mutex_);
    poisoned_ = true;
  }

 private:
  const char* name_;
  Mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

}  // namespace tessary
