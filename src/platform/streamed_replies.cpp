/*
 * Keeps large reply texts in an oldest-first queue under random names. put appends and trims the
 * front back to the capacity, and take searches for a name and erases its entry, so each text is
 * handed out once.
 */
#include "platform/streamed_replies.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace tessary::platform {

std::string StreamedReplies::put(std::string text) {
  std::random_device device;
  std::string name;
  // Four random draws of 8 hex digits each make a 32-character name.
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
    name += part;
  }
  waiting_.emplace_back(name, std::move(text));
  while (waiting_.size() > capacity_) waiting_.pop_front();
  return name;
}

std::optional<std::string> StreamedReplies::take(std::string_view name) {
  auto it = std::find_if(waiting_.begin(), waiting_.end(),
                         [&](const auto& entry) { return entry.first == name; });
  if (it == waiting_.end()) return std::nullopt;
  std::string text = std::move(it->second);
  waiting_.erase(it);
  return text;
}

}  // namespace tessary::platform
