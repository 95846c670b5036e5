#pragma once
// One page of a Xiaohongshu note's comments (or of one comment's replies) as the social-data API
// gives it, and its JSON form for the pages.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archiving/api_json.h"
#include "archiving/comment_reply_scan.h"
#include "archiving/tikhub_client.h"
#include "common/result.h"

namespace tessary {

// A picture address: an "http" text (its first "http://" made "https://"), or the first address
// found in an array's elements or an object's picture members.
std::optional<std::string> normalize_avatar_url(std::optional<JsonNode> node);

// What one page may hold. A real page holds a few dozen comments of a few hundred bytes to a few
// kilobytes each (its replies' first few inside); a longer page is refused whole before any comment
// is read, so that what a page costs the program and the panel stays bounded.
inline constexpr std::size_t kMaxPageComments = 1'000;
inline constexpr TikhubBodyCap kCommentBodyCap{std::size_t{2} << 20,
                                               "TikHub 返回的评论过多（一页超过 2 MB）"};

// The page's compact JSON text {"comments", "nextCursor", "nextIndex", "pageArea", "hasMore"},
// written from the reply's text (checked by `scan_comment_reply`) and the list its scan found, one
// comment at a time. `base_index` is 0 for comments and 1 for replies; the next index is the
// requested one plus 1 (a requested 0 counting as the base), at most the largest 64-bit value.
// Errors: the text for a reply without a comment list, and "TikHub 返回的评论过多（一页超过
// 1000 条）" for a list longer than `kMaxPageComments`, refused before any comment is read.
Result<std::string> comment_page(std::string_view reply, std::optional<CommentListSpot> list,
                                 std::int64_t base_index, std::int64_t requested_index);

}  // namespace tessary
