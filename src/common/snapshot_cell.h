#pragma once
// A value that is replaced whole and never changed in place. Readers take the value as it stands
// and keep it as long as they need; a writer puts a new value in its place without waiting for
// them. Writers that read, change and put back take `writing()` for the whole of it, which
// readers never wait for.
#include <memory>
#include <mutex>
#include <utility>

namespace tessary {

template <class T>
class SnapshotCell {
 public:
  template <class... Args>
  explicit SnapshotCell(const char* /*name*/, Args&&... args)
      : current_(std::make_shared<const T>(std::forward<Args>(args)...)) {}

  std::shared_ptr<const T> read() const {
    std::lock_guard lock(mutex_);
    return current_;
  }

  void replace(T value) {
    std::shared_ptr<const T> next = std::make_shared<const T>(std::move(value));
    {
      std::lock_guard lock(mutex_);
      current_.swap(next);
    }
    // The old value goes here, outside the lock (or later, with its last reader).
  }

  // Serialises writers among themselves.
  std::unique_lock<std::mutex> writing() { return std::unique_lock(writer_); }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const T> current_;
  std::mutex writer_;
};

}  // namespace tessary
