#include "archiving/comment_reply_scan.h"

#include <simdjson.h>

#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <vector>

#include "archiving/api_json.h"
#include "common/json.h"

namespace tessary {
namespace {

// The members that hold a comment list, the first one that is a list counting.
constexpr std::array<std::string_view, 6> kListKeys{"comments",    "comments_list", "comment_list",
                                                    "commentList", "commentsList",  "list"};
constexpr std::array<std::string_view, 3> kMessageKeys{"message_zh", "message", "msg"};

// The reply's characters one by one, telling how far the parser has read (the parser reads no
// further than the character that ends a bracket).
class TrackedChar {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedChar() = default;
  TrackedChar(const char* at, const char** read_to) : at_(at), read_to_(read_to) {}
  reference operator*() const { return *at_; }
  TrackedChar& operator++() {
    *read_to_ = ++at_;
    return *this;
  }
  TrackedChar operator++(int) {
    TrackedChar was = *this;
    ++*this;
    return was;
  }
  bool operator==(const TrackedChar& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  const char** read_to_ = nullptr;
};

// One open object or array.
struct Open {
  bool object = false;
  std::size_t begin = 0;  // offset of its bracket
  // Objects: the name of the member being read; per list name, its last value when that is an
  // array (offset and length); the list found within each member's last value, by name.
  std::string key;
  std::array<std::optional<CommentListSpot>, kListKeys.size()> lists;
  std::map<std::string, CommentListSpot, std::less<>> found;
  // Arrays: the elements so far and the list found within the first element that holds one.
  std::size_t count = 0;
  std::optional<CommentListSpot> first;

  void reset(bool is_object, std::size_t at) {
    object = is_object;
    begin = at;
    key.clear();
    lists.fill(std::nullopt);
    found.clear();
    count = 0;
    first.reset();
  }
};

// What one value was, for the member or element it ends.
struct Ended {
  bool array = false;  // with its offset and length
  std::size_t begin = 0;
  std::size_t count = 0;
  std::optional<CommentListSpot> found;
  std::optional<std::int64_t> integer;  // a JSON integer in the signed 64-bit range
  std::string* text = nullptr;          // a string, which may be taken
};

class ReplyScanner final : public nlohmann::json_sax<Json> {
 public:
  ReplyScanner(const char* begin, const char* const* read_to) : begin_(begin), read_to_(read_to) {}

  CommentReplyScan take() {
    if (root_object_ && data_seen_ && data_found_)
      scan_.list = data_found_;
    else
      scan_.list = root_found_;
    for (auto& message : messages_) {
      if (message) {
        scan_.message = std::move(message);
        break;
      }
    }
    return std::move(scan_);
  }

  bool null() override { return end_value({}); }
  bool boolean(bool) override { return end_value({}); }
  bool number_integer(number_integer_t value) override {
    return end_value({.integer = std::int64_t(value)});
  }
  bool number_unsigned(number_unsigned_t value) override {
    Ended ended;
    if (value <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
      ended.integer = std::int64_t(value);
    }
    return end_value(ended);
  }
  // An integer out of the 64-bit ranges comes here as a double; the reply's parser refuses it.
  bool number_float(number_float_t, const string_t& text) override {
    if (text.find_first_of(".eE") == string_t::npos) return false;
    return end_value({});
  }
  bool string(string_t& text) override { return end_value({.text = &text}); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(true); }
  bool key(string_t& name) override {
    open_[depth_ - 1].key = name;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool open(bool object) {
    if (depth_ == kApiDepthBound) return false;
    if (depth_ == 0) root_object_ = object;
    if (open_.size() == depth_) open_.emplace_back();
    open_[depth_++].reset(object, std::size_t(*read_to_ - begin_) - 1);
    return true;
  }

  bool close() {
    Open& closing = open_[--depth_];
    Ended ended;
    ended.begin = closing.begin;
    if (closing.object) {
      for (const auto& list : closing.lists) {
        if (list) {
          ended.found = CommentListSpot{closing.begin, list->list, list->count};
          break;
        }
      }
      if (!ended.found && !closing.found.empty()) ended.found = closing.found.begin()->second;
    } else {
      ended.array = true;
      ended.count = closing.count;
      ended.found = closing.first;
    }
    return end_value(ended);
  }

  // The value just read ends a member or an element of the container it stands in.
  bool end_value(const Ended& value) {
    if (depth_ == 0) {
      root_found_ = value.found;
      return true;
    }
    Open& in = open_[depth_ - 1];
    if (!in.object) {
      ++in.count;
      if (!in.first) in.first = value.found;
      return true;
    }
    const std::string& key = in.key;
    for (std::size_t i = 0; i < kListKeys.size(); ++i) {
      if (key == kListKeys[i]) {
        in.lists[i].reset();
        if (value.array) in.lists[i] = CommentListSpot{0, value.begin, value.count};
      }
    }
    if (value.found) {
      if (auto at = in.found.find(key); at != in.found.end()) {
        at->second = *value.found;
      } else {
        in.found.emplace(key, *value.found);
      }
    } else if (!in.found.empty()) {
      if (auto at = in.found.find(key); at != in.found.end()) in.found.erase(at);
    }
    if (depth_ == 1) end_root_member(key, value);
    return true;
  }

  void end_root_member(const std::string& key, const Ended& value) {
    if (key == "data") {
      data_seen_ = true;
      data_found_ = value.found;
    } else if (key == "code") {
      scan_.code = value.integer;
    }
    for (std::size_t i = 0; i < kMessageKeys.size(); ++i) {
      if (key != kMessageKeys[i]) continue;
      messages_[i].reset();
      if (value.text) messages_[i] = std::move(*value.text);
    }
  }

  const char* const begin_;
  const char* const* read_to_;
  std::vector<Open> open_;  // the open containers, outermost first; reused
  std::size_t depth_ = 0;
  bool root_object_ = false;
  bool data_seen_ = false;
  std::optional<CommentListSpot> data_found_;
  std::optional<CommentListSpot> root_found_;
  std::array<std::optional<std::string>, kMessageKeys.size()> messages_;
  CommentReplyScan scan_;
};

}  // namespace

Result<CommentReplyScan> scan_comment_reply(std::string_view text) {
  if (text.size() > kApiBodyCap) return fail("reply larger than " + std::to_string(kApiBodyCap));
  // What nlohmann's reader takes and simdjson's (that of `parse_api_json`) does not: a byte order
  // mark, and a NUL, which ends nlohmann's input.
  if (text.starts_with("\xEF\xBB\xBF")) return fail("byte order mark");
  if (text.find('\0') != std::string_view::npos) return fail("NUL byte");
  if (!simdjson::validate_utf8(text.data(), text.size())) return fail("not UTF-8");
  const char* read_to = text.data();
  ReplyScanner scanner(text.data(), &read_to);
  if (!Json::sax_parse(TrackedChar(text.data(), &read_to),
                       TrackedChar(text.data() + text.size(), &read_to), &scanner)) {
    return fail("not JSON");
  }
  return scanner.take();
}

}  // namespace tessary
