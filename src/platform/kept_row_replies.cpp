/*
 * Serves the paths below the reply path. parse_reply_request splits one into a token and a kind,
 * and answer_reply_request tries take-once replies first and kept ones after. KeptRowReplies holds
 * MarkedJson replies in a vector under a mutex, each with its last read time, and every put and
 * read first drops those idle too long. rows_text and rows_head cut the text by the spans of its
 * array's elements.
 */
#include "platform/kept_row_replies.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/streamed_replies.h"

namespace tessary::platform {
namespace {

// At most 18 digits keeps the value below 10^18, under the uint64 limit, so from_chars cannot
// overflow and its result is left unchecked.
constexpr std::size_t kMaxRangeDigits = 18;
constexpr std::string_view kRowsSegment = "/rows/";
constexpr std::string_view kReleaseSegment = "/release";

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  if (text.empty() || text.size() > kMaxRangeDigits) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

std::optional<RowRange> parse_row_range(std::string_view text) {
  // The first dash splits: "3-7" gives {3, 7}, while "7-3", "-5" and "3-" give nothing.
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto from = parse_decimal(text.substr(0, dash));
  const auto to = parse_decimal(text.substr(dash + 1));
  if (!from || !to || *from > *to) return std::nullopt;
  return RowRange{*from, *to};
}

std::string rows_head(const MarkedJson& reply) {
  const TextSpan array = reply.rows.array();
  std::string head;
  head.reserve(reply.text.size() - (array.end - array.begin) + 2);
  // The array's span includes its brackets: {"a":1,"rows":[...]} becomes {"a":1,"rows":[]}.
  head.append(reply.text, 0, array.begin);
  head += "[]";
  head.append(reply.text, array.end);
  return head;
}

std::string rows_text(const MarkedJson& reply, RowRange range) {
  const std::uint64_t count = reply.rows.size();
  // With 10 elements, 8-20 gives elements 8 and 9; 12-20 clamps to 10, and since 12 >= 10 the
  // result is "[]".
  const std::uint64_t to = std::min(range.to, count);
  if (range.from >= to) return "[]";
  // Copying from the first element's start to the last one's end keeps the separators between
  // them.
  const std::size_t begin = reply.rows[range.from].begin;
  const std::size_t end = reply.rows[to - 1].end;
  std::string out;
  out.reserve(end - begin + 2);
  out += '[';
  out.append(reply.text, begin, end - begin);
  out += ']';
  return out;
}

ReplyRequest parse_reply_request(std::string_view path) {
  ReplyRequest request;
  const std::size_t slash = path.find('/');
  request.token = path.substr(0, slash);
  // An empty token stays Unknown and is answered 404; the token views `path`, which must outlive
  // the request.
  if (request.token.empty()) return request;
  if (slash == std::string_view::npos) {
    request.kind = ReplyRequest::Kind::Whole;
    return request;
  }
  const std::string_view rest = path.substr(slash);
  if (rest == kReleaseSegment) {
    request.kind = ReplyRequest::Kind::Release;
  } else if (rest.starts_with(kRowsSegment)) {
    const auto range = parse_row_range(rest.substr(kRowsSegment.size()));
    request.kind = range ? ReplyRequest::Kind::Rows : ReplyRequest::Kind::BadRange;
    if (range) request.range = *range;
  }
  return request;
}

void KeptRowReplies::drop_expired(Clock::time_point now) {
  // The whole vector is scanned, because its order is by put, not by last read.
  std::erase_if(kept_, [&](const Kept& entry) { return now - entry.last_read >= idle_; });
}

std::string KeptRowReplies::put(MarkedJson reply, Clock::time_point now) {
  auto shared = std::make_shared<const MarkedJson>(std::move(reply));
  std::string name = new_reply_token();
  const std::lock_guard lock(mutex_);
  drop_expired(now);
  kept_.push_back(Kept{name, std::move(shared), now});
  while (kept_.size() > capacity_) {
    // The new entry has the latest read time, so older ones go first.
    kept_.erase(std::min_element(kept_.begin(), kept_.end(), [](const Kept& a, const Kept& b) {
      return a.last_read < b.last_read;
    }));
  }
  return name;
}

std::shared_ptr<const MarkedJson> KeptRowReplies::read(std::string_view name,
                                                       Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  drop_expired(now);
  auto it = std::find_if(kept_.begin(), kept_.end(),
                         [&](const Kept& entry) { return entry.name == name; });
  if (it == kept_.end()) return nullptr;
  it->last_read = now;
  return it->reply;
}

std::optional<std::string> KeptRowReplies::rows(std::string_view name, RowRange range,
                                                Clock::time_point now) {
  // Written outside the lock: the reply is held by its pointer while other requests come.
  auto reply = read(name, now);
  if (!reply) return std::nullopt;
  return rows_text(*reply, range);
}

std::shared_ptr<const std::string> KeptRowReplies::whole(std::string_view name,
                                                         Clock::time_point now) {
  auto reply = read(name, now);
  if (!reply) return nullptr;
  // The aliasing pointer shares ownership of the whole MarkedJson, so the text stays alive even
  // after a release.
  return std::shared_ptr<const std::string>(reply, &reply->text);
}

void KeptRowReplies::release(std::string_view name) {
  const std::lock_guard lock(mutex_);
  // An unknown name changes nothing.
  std::erase_if(kept_, [&](const Kept& entry) { return entry.name == name; });
}

std::size_t KeptRowReplies::size() const {
  const std::lock_guard lock(mutex_);
  return kept_.size();
}

ReplyAnswer answer_reply_request(StreamedReplies& once, KeptRowReplies& kept,
                                 std::string_view path) {
  const ReplyRequest request = parse_reply_request(path);
  switch (request.kind) {
    case ReplyRequest::Kind::Whole:
      if (std::optional<std::string> text = once.take(request.token))
        return {200, std::make_shared<const std::string>(std::move(*text)), std::nullopt};
      if (auto whole = kept.whole(request.token)) return {200, std::move(whole), std::nullopt};
      break;
    case ReplyRequest::Kind::Rows:
      if (std::optional<std::string> rows = kept.rows(request.token, request.range))
        return {200, nullptr, std::move(rows)};
      break;
    case ReplyRequest::Kind::Release:
      kept.release(request.token);
      // Answered 204 whether or not the name was kept.
      return {204, nullptr, std::nullopt};
    case ReplyRequest::Kind::BadRange:
      return {400, nullptr, std::nullopt};
    case ReplyRequest::Kind::Unknown:
      break;
  }
  // The default answer is 404 with no body.
  return {};
}

}  // namespace tessary::platform
