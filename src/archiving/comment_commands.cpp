#include "archiving/comment_commands.h"

#include "archiving/comment_page.h"
#include "library/library_store.h"
#include "settings/settings.h"

namespace tessary {
namespace {

Result<void> require_comments_enabled(LibraryStore& store) {
  bool enabled = false;
  {
    auto library = store.lock();
    enabled = library->settings.commentsEnabled;
  }
  if (!enabled) return fail("请先在设置中开启小红书评论");
  return {};
}

Result<std::string> comment_page_reply(const HttpClient& client,
                                       platform::CredentialStore& credentials,
                                       std::string_view endpoint, const QueryPairs& query,
                                       std::int64_t base_index, std::int64_t index) {
  // The reply's document is let go once the page is read, before the page's text is written.
  auto page = [&]() -> Result<CommentPage> {
    auto reply = tikhub_get(client, credentials, endpoint, query);
    if (!reply) return fail(std::move(reply.error()));
    return parse_comment_page(reply->root(), base_index, index);
  }();
  if (!page) return fail(std::move(page.error()));
  return comment_page_json(*page);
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
  return comment_page_reply(client, credentials, "get_note_sub_comments", query, 1, request.index);
}

}  // namespace tessary
