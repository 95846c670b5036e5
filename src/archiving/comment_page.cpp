/*
 * Writes one page of comments as compact JSON straight from the reply's text, without building a
 * document for the whole reply. The reply scan has already found where the comment list sits, so
 * this code walks the list's elements by byte span. A PieceReader parses each object element on
 * its own with one reused simdjson parser, and the result is mapped onto a fixed Comment shape and
 * appended. The holder's paging members are then located and read only when they are scalars. The
 * next cursor, next index, page area and has-more flag close the text.
 */
#include "archiving/comment_page.h"

#include <limits>
#include <string_view>

#include "archiving/json_spans.h"
#include "archiving/tikhub_client.h"
#include "common/json_text.h"

namespace tessary {
namespace {

using simdjson::dom::element_type;

constexpr std::string_view kNoList =
    "TikHub "
    "已接受请求，但响应中没有评论列表。此次请求可能已计费；请先核对分享链接，应用不会自动重试。";
constexpr std::string_view kTooManyComments = "TikHub 返回的评论过多（一页超过 1000 条）";
constexpr std::string_view kDefaultAuthor = "小红书用户";
constexpr std::string_view kDefaultPageArea = "UNFOLDED";

bool is_object(std::optional<JsonNode> node) {
  return node && node->type() == element_type::OBJECT;
}

// The fixed shape that every list element becomes. id and author always get a value, and each
// empty optional is written as null.
struct Comment {
  std::string id;
  std::string author;
  std::string text;
  std::optional<std::string> likes;
  std::optional<std::string> avatar;
  std::optional<std::int64_t> createdAt;  // Unix seconds
  std::optional<std::string> location;
  std::optional<std::int64_t> replyCount;
};

// A signed decimal integer: one optional sign, then digits only.
std::optional<std::int64_t> parse_int64(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulated negatively, so that the smallest value fits.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // value * 10 - digit stays at or above kMin exactly when value is at least (kMin + digit) /
    // 10, a division that truncates toward zero. For example, with value -922337203685477580 and
    // digit 8, the bound equals value and the result is kMin itself.
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // Only 9223372036854775808, with or without a leading +, reaches this point, and its negation
    // does not fit, so it is refused.
    if (value == kMin) return std::nullopt;
    return -value;
  }
  return value;
}

Comment read_comment(std::optional<JsonNode> item, std::size_t position) {
  Comment comment;
  // An element that is not an object still becomes a comment, with its list position as id and the
  // default author, so the page keeps one entry per element.
  if (!is_object(item)) {
    comment.id = std::to_string(position);
    comment.author = kDefaultAuthor;
    return comment;
  }
  std::optional<JsonNode> user = json_member(*item, "user");
  if (!is_object(user)) user = json_member(*item, "user_info");

  const auto id = json_member(*item, "id");
  if (auto text = json_string_value(id)) {
    comment.id = *text;
  } else if (auto number = json_value_text(id)) {
    comment.id = std::move(*number);
  } else {
    // The position is the last resort, so a third element with no id gets the id "2".
    comment.id = std::to_string(position);
  }

  std::optional<std::string_view> author;
  if (is_object(user)) {
    author = json_string_value(json_member(*user, "nickname"));
    if (!author) author = json_string_value(json_member(*user, "nick_name"));
  }
  comment.author = author.value_or(kDefaultAuthor);

  comment.text = json_string_value(json_member(*item, "content")).value_or("");

  comment.likes = json_value_text(json_member(*item, "like_count"));
  if (!comment.likes) comment.likes = json_value_text(json_member(*item, "liked_count"));

  if (user) {
    comment.avatar = normalize_avatar_url(json_member(*user, "image"));
    if (!comment.avatar) comment.avatar = normalize_avatar_url(json_member(*user, "avatar"));
  }

  auto created = json_int64_value(json_member(*item, "time"));
  if (!created) created = json_int64_value(json_member(*item, "create_time"));
  // Values above 10^12 are taken as milliseconds: 1700000000123 becomes 1700000000, while
  // 1700000000 is kept as it is.
  if (created && *created > 1'000'000'000'000) *created /= 1000;
  comment.createdAt = created;

  auto location = json_string_value(json_member(*item, "ip_location"));
  if (!location) location = json_string_value(json_member(*item, "ipLocation"));
  if (location) comment.location = std::string(*location);

  const auto replies = json_member(*item, "sub_comment_count");
  if (auto count = json_int64_value(replies)) {
    comment.replyCount = count;
  } else if (auto text = json_string_value(replies)) {
    // A numeric string such as "12" gives 12, while a string with any other character, such as
    // "12+", leaves the count null.
    comment.replyCount = parse_int64(*text);
  }
  return comment;
}

void append_optional_text(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    append_json_string(out, *text);
  } else {
    out += "null";
  }
}

void append_optional_int(std::string& out, std::optional<std::int64_t> value) {
  out += value ? std::to_string(*value) : "null";
}

// All eight members are always written, in this order, so a page never lacks a key.
void append_comment_json(std::string& out, const Comment& c) {
  out += "{\"id\":";
  append_json_string(out, c.id);
  out += ",\"author\":";
  append_json_string(out, c.author);
  out += ",\"text\":";
  append_json_string(out, c.text);
  out += ",\"likes\":";
  append_optional_text(out, c.likes);
  out += ",\"avatar\":";
  append_optional_text(out, c.avatar);
  out += ",\"createdAt\":";
  append_optional_int(out, c.createdAt);
  out += ",\"location\":";
  append_optional_text(out, c.location);
  out += ",\"replyCount\":";
  append_optional_int(out, c.replyCount);
  out += '}';
}

// Reads pieces of one reply, each a document of its own, with one parser that grows to the
// largest piece.
class PieceReader {
 public:
  explicit PieceReader(std::string_view reply) : reply_(reply) {}

  // The value the span holds; none for an object or array when `containers` is off (a paging
  // field that is no scalar reads as missing either way, and may be large).
  Result<std::optional<JsonNode>> read(std::optional<TextSpan> span, bool containers = true) {
    if (!span) return std::optional<JsonNode>();
    // Each span starts at its value's first byte, so that one character tells a container from a
    // scalar without any parsing.
    const char first = reply_[span->begin];
    if (!containers && (first == '{' || first == '[')) return std::optional<JsonNode>();
    // Passing true lets simdjson copy the piece into a padded buffer, since a span inside the
    // reply has no padding after it. The returned node lives in parser_, so each read invalidates
    // the previous node, and every caller here uses a node before making the next read.
    auto parsed = parser_.parse(reply_.data() + span->begin, span->end - span->begin, true);
    if (parsed.error()) return fail(std::string(kTikhubUnreadable));
    return std::optional<JsonNode>(parsed.value_unsafe());
  }

  // A member's name without its quotes, its escapes read.
  Result<std::string> name(TextSpan span) {
    const std::string_view quoted = reply_.substr(span.begin, span.end - span.begin);
    // A name without a backslash is its quoted text minus the quotes, so only names with escapes
    // need a parse.
    if (quoted.find('\\') == std::string_view::npos) {
      return std::string(quoted.substr(1, quoted.size() - 2));
    }
    auto value = read(span);
    if (!value) return fail(std::move(value.error()));
    return std::string(json_string_value(*value).value_or(""));
  }

 private:
  std::string_view reply_;
  simdjson::dom::parser parser_;
};

// The holder's paging members, each its last value.
struct PagingSpans {
  std::optional<TextSpan> cursor;
  std::optional<TextSpan> has_more;
  std::optional<TextSpan> has_more_camel;
  std::optional<TextSpan> page_area;
};

Result<PagingSpans> paging_spans(std::string_view reply, std::size_t holder, PieceReader& reader) {
  PagingSpans spans;
  std::optional<std::string> failure;
  // The walk cannot be stopped from the callback, so once a failure is recorded the flag skips the
  // remaining members.
  for_each_json_member(reply, holder, [&](TextSpan name_span, TextSpan value) {
    if (failure) return;
    auto name = reader.name(name_span);
    if (!name) {
      failure = std::move(name.error());
      return;
    }
    if (*name == "cursor")
      spans.cursor = value;
    else if (*name == "has_more")
      spans.has_more = value;
    else if (*name == "hasMore")
      spans.has_more_camel = value;
    else if (*name == "page_area")
      spans.page_area = value;
  });
  if (failure) return fail(std::move(*failure));
  return spans;
}

}  // namespace

std::optional<std::string> normalize_avatar_url(std::optional<JsonNode> node) {
  if (!node) return std::nullopt;
  switch (node->type()) {
    case element_type::STRING: {
      std::string text{std::string_view(*node)};
      if (!text.starts_with("http")) return std::nullopt;
      if (auto at = text.find("http://"); at != std::string::npos) {
        text.replace(at, 7, "https://");
      }
      return text;
    }
    case element_type::ARRAY:
      for (JsonNode element : simdjson::dom::array(*node)) {
        if (auto url = normalize_avatar_url(element)) return url;
      }
      return std::nullopt;
    case element_type::OBJECT:
      for (std::string_view key :
           {"url", "url_pre", "url_default", "urlPre", "urlDefault", "images", "image", "avatar"}) {
        if (auto url = normalize_avatar_url(json_member(*node, key))) return url;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

Result<std::string> comment_page(std::string_view reply, std::optional<CommentListSpot> list,
                                 std::int64_t base_index, std::int64_t requested_index) {
  if (!list) return fail(std::string(kNoList));
  // The list is refused before any element is parsed, so a 1,001-element list costs only one
  // comparison.
  if (list->count > kMaxPageComments) return fail(std::string(kTooManyComments));
  PieceReader reader(reply);

  // Room for the longest page the list can make: each comment written takes at most its bytes in
  // the reply and a few hundred more (names, defaults, numbers written out). Pages never written
  // to take no memory, and the text is never copied to grow.
  std::string out;
  // For example, a 1,000,000-byte reply whose list starts at byte 200,000 and holds 20 comments
  // gets 800,000 + 5,120 + 256 bytes reserved.
  out.reserve(reply.size() - list->list + list->count * 256 + 256);
  out += "{\"comments\":[";
  std::size_t position = 0;
  std::optional<std::string> failure;
  for_each_json_element(reply, list->list, [&](TextSpan span) {
    if (failure) return;
    std::optional<JsonNode> item;
    // Elements that are not objects are never parsed, so a large string element costs no parse.
    if (reply[span.begin] == '{') {
      auto read = reader.read(span);
      if (!read) {
        failure = std::move(read.error());
        return;
      }
      item = *read;
    }
    if (position) out += ',';
    append_comment_json(out, read_comment(item, position++));
  });
  if (failure) return fail(std::move(*failure));

  auto spans = paging_spans(reply, list->holder, reader);
  if (!spans) return fail(std::move(spans.error()));
  std::string next_cursor;
  {
    // Passing false keeps a large object or array under "cursor" from being parsed. Such a value
    // reads as missing and, like an absent cursor, gives an empty cursor; a numeric cursor is
    // written as its text.
    auto cursor = reader.read(spans->cursor, false);
    if (!cursor) return fail(std::move(cursor.error()));
    if (auto text = json_string_value(*cursor)) {
      next_cursor = *text;
    } else {
      next_cursor = json_value_text(*cursor).value_or("");
    }
  }
  std::optional<bool> has_more;
  // The snake_case flag wins when it is a boolean, and hasMore is read only when it is not.
  for (const auto& span : {spans->has_more, spans->has_more_camel}) {
    auto value = reader.read(span, false);
    if (!value) return fail(std::move(value.error()));
    if (*value && (*value)->type() == element_type::BOOL) {
      has_more = bool(**value);
      break;
    }
  }
  std::string page_area(kDefaultPageArea);
  {
    auto area = reader.read(spans->page_area, false);
    if (!area) return fail(std::move(area.error()));
    if (auto text = json_string_value(*area)) page_area = *text;
  }

  // A requested 0 counts as the base, so comments at 0 give 1, replies at 0 give 2 and replies at
  // 5 give 6. The largest 64-bit value is kept as it is rather than overflowing.
  const std::int64_t from = requested_index == 0 ? base_index : requested_index;
  const std::int64_t next_index =
      from == std::numeric_limits<std::int64_t>::max() ? from : from + 1;
  out += "],\"nextCursor\":";
  append_json_string(out, next_cursor);
  out += ",\"nextIndex\":";
  out += std::to_string(next_index);
  out += ",\"pageArea\":";
  append_json_string(out, page_area);
  out += ",\"hasMore\":";
  // Without a boolean flag, more pages are assumed only when a cursor came back and the list had
  // at least one element. For example, cursor "abc" with an empty list gives false.
  out += has_more.value_or(!next_cursor.empty() && position > 0) ? "true" : "false";
  out += '}';
  return out;
}

}  // namespace tessary
