#include "archiving/comment_page.h"

#include <array>
#include <limits>
#include <string_view>

#include "common/json_text.h"

namespace tessary {
namespace {

using simdjson::dom::element_type;

constexpr std::array<std::string_view, 6> kListKeys{"comments",    "comments_list", "comment_list",
                                                    "commentList", "commentsList",  "list"};
constexpr std::string_view kNoList =
    "TikHub "
    "已接受请求，但响应中没有评论列表。此次请求可能已计费；请先核对分享链接，应用不会自动重试。";
constexpr std::string_view kTooManyComments = "TikHub 返回的评论过多（一页超过 100000 条）";
constexpr std::string_view kDefaultAuthor = "小红书用户";
constexpr std::string_view kDefaultPageArea = "UNFOLDED";

bool is_array(std::optional<JsonNode> node) {
  return node && node->type() == element_type::ARRAY;
}

bool is_object(std::optional<JsonNode> node) {
  return node && node->type() == element_type::OBJECT;
}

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
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == kMin) return std::nullopt;
    return -value;
  }
  return value;
}

Comment read_comment(std::optional<JsonNode> item, std::size_t position) {
  Comment comment;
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
  if (created && *created > 1'000'000'000'000) *created /= 1000;
  comment.createdAt = created;

  auto location = json_string_value(json_member(*item, "ip_location"));
  if (!location) location = json_string_value(json_member(*item, "ipLocation"));
  if (location) comment.location = std::string(*location);

  const auto replies = json_member(*item, "sub_comment_count");
  if (auto count = json_int64_value(replies)) {
    comment.replyCount = count;
  } else if (auto text = json_string_value(replies)) {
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

}  // namespace

std::optional<JsonNode> find_comment_list(JsonNode node) {
  if (node.type() == element_type::OBJECT) {
    for (std::string_view key : kListKeys) {
      if (is_array(json_member(node, key))) return node;
    }
    for (const auto& [key, value] : sorted_members(simdjson::dom::object(node))) {
      if (auto found = find_comment_list(value)) return found;
    }
    return std::nullopt;
  }
  if (node.type() == element_type::ARRAY) {
    for (JsonNode element : simdjson::dom::array(node)) {
      if (auto found = find_comment_list(element)) return found;
    }
  }
  return std::nullopt;
}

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

Result<CommentPage> parse_comment_page(JsonNode reply, std::int64_t base_index,
                                       std::int64_t requested_index) {
  std::optional<JsonNode> container;
  if (auto data = json_member(reply, "data")) container = find_comment_list(*data);
  if (!container) container = find_comment_list(reply);
  if (!container) return fail(std::string(kNoList));
  const JsonNode holder = *container;

  CommentPage page;
  for (std::string_view key : kListKeys) {
    auto list = json_member(holder, key);
    if (!is_array(list)) continue;
    simdjson::dom::array array(*list);
    if (array.size() > kMaxPageComments) return fail(std::string(kTooManyComments));
    page.comments.reserve(array.size());
    std::size_t position = 0;
    for (JsonNode item : array) page.comments.push_back(read_comment(item, position++));
    break;
  }

  const auto cursor = json_member(holder, "cursor");
  if (auto text = json_string_value(cursor)) {
    page.nextCursor = *text;
  } else {
    page.nextCursor = json_value_text(cursor).value_or("");
  }

  auto has_more = json_member(holder, "has_more");
  if (!has_more || has_more->type() != element_type::BOOL)
    has_more = json_member(holder, "hasMore");
  if (has_more && has_more->type() == element_type::BOOL) {
    page.hasMore = bool(*has_more);
  } else {
    page.hasMore = !page.nextCursor.empty() && !page.comments.empty();
  }

  page.pageArea = json_string_value(json_member(holder, "page_area")).value_or(kDefaultPageArea);

  const std::int64_t from = requested_index == 0 ? base_index : requested_index;
  page.nextIndex = from == std::numeric_limits<std::int64_t>::max() ? from : from + 1;
  return page;
}

std::string comment_page_json(const CommentPage& page) {
  std::string out;
  out.reserve(64 + page.comments.size() * 256);
  out += "{\"comments\":[";
  bool first = true;
  for (const Comment& c : page.comments) {
    if (!first) out += ',';
    first = false;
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
  out += "],\"nextCursor\":";
  append_json_string(out, page.nextCursor);
  out += ",\"nextIndex\":";
  out += std::to_string(page.nextIndex);
  out += ",\"pageArea\":";
  append_json_string(out, page.pageArea);
  out += ",\"hasMore\":";
  out += page.hasMore ? "true" : "false";
  out += '}';
  return out;
}

}  // namespace tessary
