#pragma once
// Large command replies waiting for their page to fetch them from the loopback server: the page is
// answered with an address instead of the text, and reads the text as a response body, which the
// web view streams to it without holding up the window's thread. Safe to use from several threads:
// the loopback server hands the replies out on its own thread.
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tessary::platform {

// The path of a kept reply under the loopback server's base address; the name follows it.
inline constexpr std::string_view kKeptReplyPath = "/.reply/";

class KeptReplies {
 public:
  using Clock = std::chrono::steady_clock;

  // At most `capacity` replies wait, none longer than `max_age`: a new one beyond the capacity
  // drops the oldest and an expired one is gone, so that replies whose page went away are not kept
  // for ever.
  explicit KeptReplies(std::size_t capacity = 8,
                       std::chrono::milliseconds max_age = std::chrono::minutes(1))
      : capacity_(capacity), max_age_(max_age) {}

  // Keeps the text under a new unguessable name and gives the name.
  std::string put(std::string text, Clock::time_point now = Clock::now());
  // The text kept under the name, handed out once; nothing for an unknown, dropped or expired name.
  std::optional<std::string> take(std::string_view name, Clock::time_point now = Clock::now());
  std::size_t size() const;

 private:
  struct Waiting {
    std::string name;
    std::string text;
    Clock::time_point kept;
  };
  void drop_expired(Clock::time_point now);

  std::size_t capacity_;
  std::chrono::milliseconds max_age_;
  mutable std::mutex mutex_;
  std::deque<Waiting> waiting_;  // oldest first
};

}  // namespace tessary::platform
