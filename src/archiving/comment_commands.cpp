/*
 * Runs the two comment-paging commands, one for a note's comments and one for a comment's replies.
 * Each first checks the library's comments setting and then builds a query for its endpoint. It
 * fetches the reply under the comment body cap and scans the reply once for its code, message and
 * comment list. It turns an error status or code into the command's error, and otherwise writes
 * the page JSON from the same text.
 */
#include "archiving/comment_commands.h"

#include "archiving/comment_page.h"
#include "archiving/comment_reply_scan.h"
#include "library/library_store.h"
#include "settings/settings.h"

namespace tessary {
namespace {

Result<void> require_comments_enabled(LibraryStore& store) {
  bool enabled = false;
  {
    // The library lock is held only inside this block while the flag is copied, so it is released
    // before any network request starts.
    auto library = store.lock();
    enabled = library->settings.commentsEnabled;
  }
  if (!enabled) return fail("请先在设置中开启小红书评论");
  return {};
}

// The reply is read twice, neither time into a document of its own: once to check it and find
// the comment list, once to write the page comment by comment. The page's text and the reply's
// are all it holds at once.
Result<std::string> comment_page_reply(const HttpClient& client,
                                       platform::CredentialStore& credentials,
                                       std::string_view endpoint, const QueryPairs& query,
                                       std::int64_t base_index, std::int64_t index) {
  auto body = tikhub_fetch(client, credentials, endpoint, query, kCommentBodyCap);
  if (!body) return fail(std::move(body.error()));
  auto scan = scan_comment_reply(body->text);
  // The scanner's own reason is dropped, so the caller always sees the single unreadable-reply
  // text.
  if (!scan) return fail(std::string(kTikhubUnreadable));
  // This check runs before the page is written, so a reply judged a failure by its status or code
  // never reaches the page writer, even if it holds a list.
  if (auto failure = tikhub_failure(body->status, scan->code, std::move(scan->message))) {
    return fail(std::move(*failure));
  }
  return comment_page(body->text, scan->list, base_index, index);
}

}  // namespace

Result<std::string> note_comments(LibraryStore& store, const HttpClient& client,
                                  platform::CredentialStore& credentials,
                                  const CommentsRequest& request) {
  if (auto enabled = require_comments_enabled(store); !enabled) return fail(enabled.error());
  const QueryPairs query{{"share_text", request.url},
                         {"cursor", request.cursor},
                         {"index", std::to_string(request.index)},
                         {"pageArea", request.pageArea},
                         {"sort_strategy", "latest_v2"}};
  // Base index 0: a request with index 0 yields nextIndex 1, and a request with index 4 yields 5.
  return comment_page_reply(client, credentials, "get_note_comments", query, 0, request.index);
}

Result<std::string> comment_replies(LibraryStore& store, const HttpClient& client,
                                    platform::CredentialStore& credentials,
                                    const CommentsRequest& request) {
  if (auto enabled = require_comments_enabled(store); !enabled) return fail(enabled.error());
  const QueryPairs query{{"share_text", request.url},
                         {"comment_id", request.commentId},
                         {"cursor", request.cursor},
                         {"index", std::to_string(request.index)}};
  // Base index 1: a reply request with index 0 yields nextIndex 2, because a requested 0 counts as
  // 1.
  return comment_page_reply(client, credentials, "get_note_sub_comments", query, 1, request.index);
}

}  // namespace tessary
