#pragma once
// The bodies of the commands that page through a Xiaohongshu note's comments and a comment's
// replies. Each makes one request; the page keeps the paging state.
#include <cstdint>
#include <string>

#include "archiving/tikhub_client.h"
#include "common/raw_json.h"
#include "common/result.h"

namespace tessary {

class HttpClient;
class LibraryStore;

struct CommentsRequest {
  std::string url;
  std::string commentId;  // replies only
  std::string cursor;
  std::int64_t index = 0;
  std::string pageArea;  // comments only
};

// The page's JSON text, marked with its comments' places. Errors: "请先在设置中开启小红书评论"
// (checked before the key), the request's and the reading's texts.
Result<MarkedJson> note_comments(LibraryStore& store, const HttpClient& client,
                                 platform::CredentialStore& credentials,
                                 const CommentsRequest& request);
Result<MarkedJson> comment_replies(LibraryStore& store, const HttpClient& client,
                                   platform::CredentialStore& credentials,
                                   const CommentsRequest& request);

}  // namespace tessary
