#pragma once
// One reading of a comments reply's text that keeps none of its values: it checks the text as
// `parse_api_json` does, and finds what the API's failure check and the page need, the root's
// "code" and message and where the comment list stands, as the same functions read a parsed reply
// (`json_member`, `api_error_message`, and the list found depth first, members in byte order, of a
// repeated name the last value).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

// The object that holds the comment list, and the list it holds: byte offsets of the object's "{"
// and the list's "[" in the reply's text, and the list's length.
struct CommentListSpot {
  std::size_t holder = 0;
  std::size_t list = 0;
  std::size_t count = 0;
};

struct CommentReplyScan {
  std::optional<std::int64_t> code;  // the root's "code" when an integer in the signed 64-bit range
  std::optional<std::string>
      message;  // the first of "message_zh", "message", "msg" that is a string
  std::optional<CommentListSpot> list;  // found under the root's "data", else anywhere
};

// Fails (with a short reason) where `parse_api_json` fails: text that is no JSON, longer than
// the cap or nested deeper than the bound.
Result<CommentReplyScan> scan_comment_reply(std::string_view text);

}  // namespace tessary
