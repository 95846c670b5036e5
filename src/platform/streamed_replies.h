#pragma once
// Large command replies waiting for their page to fetch them: the page is answered with an address
// instead of the text, and reads the text as a response body, which the web view streams to it
// without holding up the window's thread.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessary::platform {

// Replies at least this long are streamed; shorter ones go back with the call.
inline constexpr std::size_t kStreamedReplyMinBytes = 256 * 1024;

// The path, under the program's page origin, of a streamed reply; the name follows it.
inline constexpr std::string_view kStreamedReplyPath = "/.reply/";

class StreamedReplies {
 public:
  // At most `capacity` replies wait: a new one beyond that drops the oldest, so that replies
  // whose page went away are not kept for ever.
  explicit StreamedReplies(std::size_t capacity = 8) : capacity_(capacity) {}

  // Keeps the text under a new unguessable name and gives the name.
  std::string put(std::string text);
  // The text kept under the name, handed out once; nothing for an unknown or dropped name.
  std::optional<std::string> take(std::string_view name);
  std::size_t size() const { return waiting_.size(); }

 private:
  std::size_t capacity_;
  std::deque<std::pair<std::string, std::string>> waiting_;  // name, text; oldest first
};

}  // namespace tessary::platform
