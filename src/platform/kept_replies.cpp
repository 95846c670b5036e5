/*
 * Keeps take-once reply texts under random names in a deque ordered by the time they were kept.
 * put and take both drop expired entries first, under one mutex, and put then trims the oldest
 * beyond the capacity.
 */
#include "platform/kept_replies.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace tessary::platform {

void KeptReplies::drop_expired(Clock::time_point now) {
  while (!waiting_.empty() && now - waiting_.front().kept >= max_age_) waiting_.pop_front();
}

namespace {

// A new unguessable name for a kept reply: 32 hexadecimal digits.
std::string new_reply_token() {
  std::random_device device;
  std::string name;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    // Each draw is padded to 8 hex digits, and the 9th char holds the terminator; four draws give
    // 32 digits.
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
    name += part;
  }
  return name;
}

}  // namespace

std::string KeptReplies::put(std::string text, Clock::time_point now) {
  // The name is made before locking, so the random device is not read under the mutex.
  std::string name = new_reply_token();
  const std::lock_guard lock(mutex_);
  drop_expired(now);
  waiting_.push_back(Waiting{name, std::move(text), now});
  while (waiting_.size() > capacity_) waiting_.pop_front();
  return name;
}

std::optional<std::string> KeptReplies::take(std::string_view name, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  drop_expired(now);
  auto it = std::find_if(waiting_.begin(), waiting_.end(),
                         [&](const Waiting& entry) { return entry.name == name; });
  if (it == waiting_.end()) return std::nullopt;
  std::string text = std::move(it->text);
  waiting_.erase(it);
  return text;
}

std::size_t KeptReplies::size() const {
  const std::lock_guard lock(mutex_);
  return waiting_.size();
}

}  // namespace tessary::platform
