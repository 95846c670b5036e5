#pragma once
// Long marked replies (one object holding one long array, such as a comment page) kept for their
// page, which reads a few elements at a time from the loopback server instead of holding the whole
// text. A reply stays until its page releases it, until it goes unread for the idle time (every
// read renews it), or until more replies than the capacity are kept (the least recently read
// goes). Kept apart from the take-once replies, so that neither kind pushes the other out. Safe to
// use from several threads: the loopback server reads them on its own thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/raw_json.h"
#include "platform/streamed_replies.h"

namespace tessary::platform {

// Elements [from, to) of a kept reply's array.
struct RowRange {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
};

// "A-B": two decimals of 1 to 18 digits, A not above B; nothing for any other text.
std::optional<RowRange> parse_row_range(std::string_view text);

// The reply's text with its array written as `[]`: the fields around the array.
std::string rows_head(const MarkedJson& reply);

// "[" + the reply's text from element `from`'s first byte to element `to`-1's last + "]"; `to`
// above the count is taken as the count, and an empty range gives "[]".
std::string rows_text(const MarkedJson& reply, RowRange range);

// What a request below the kept replies' path asks for: "<token>" the whole text,
// "<token>/rows/<A>-<B>" some elements, "<token>/release" the end of the reply's keeping.
struct ReplyRequest {
  enum class Kind { Whole, Rows, Release, BadRange, Unknown };
  Kind kind = Kind::Unknown;
  std::string_view token;
  RowRange range;
};
ReplyRequest parse_reply_request(std::string_view path_after_reply_path);

class KeptRowReplies {
 public:
  using Clock = std::chrono::steady_clock;

  explicit KeptRowReplies(std::size_t capacity = 8,
                          std::chrono::milliseconds idle = std::chrono::minutes(30))
      : capacity_(capacity), idle_(idle) {}

  // Keeps the reply under a new unguessable name and gives the name.
  std::string put(MarkedJson reply, Clock::time_point now = Clock::now());
  // `rows_text` of the reply kept under the name, or nothing for an unknown, released or expired
  // name. Counts as a read.
  std::optional<std::string> rows(std::string_view name, RowRange range,
                                  Clock::time_point now = Clock::now());
  // The whole text of the reply kept under the name, which stays kept; counts as a read.
  std::shared_ptr<const std::string> whole(std::string_view name,
                                           Clock::time_point now = Clock::now());
  // Drops the reply kept under the name, if any.
  void release(std::string_view name);
  std::size_t size() const;

 private:
  struct Kept {
    std::string name;
    std::shared_ptr<const MarkedJson> reply;
    Clock::time_point last_read;
  };
  void drop_expired(Clock::time_point now);
  std::shared_ptr<const MarkedJson> read(std::string_view name, Clock::time_point now);

  std::size_t capacity_;
  std::chrono::milliseconds idle_;
  mutable std::mutex mutex_;
  std::vector<Kept> kept_;
};

// What a request below the kept replies' path gets, from the take-once replies and the kept ones:
// 200 with the whole text (a take-once reply taken, or a kept one, which stays) or with a rows
// array; 204 once released (known or not); 400 for a malformed range; 404 for anything else.
struct ReplyAnswer {
  unsigned status = 404;
  std::shared_ptr<const std::string> whole;
  std::optional<std::string> rows;
};
ReplyAnswer answer_reply_request(StreamedReplies& once, KeptRowReplies& kept,
                                 std::string_view path_after_reply_path);

}  // namespace tessary::platform
