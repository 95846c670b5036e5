#pragma once
// The bodies of the commands that page through a Xiaohongshu note's comments and a comment's
// replies. Each makes one request; the page keeps the paging state.
#include <cstdint>
#include <string>

#include "archiving/tikhub_client.h"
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

// The page's JSON text. Errors: "请先在设置中开启小红书评论" (checked before the key), the
// request's and the reading's texts, among them "TikHub 返回的评论过多（一页超过 2 MB）" for a
// reply past `kCommentBodyCap`.
Result<std::string> note_comments(LibraryStore& store, const HttpClient& client,
                                  platform::CredentialStore& credentials,
                                  const CommentsRequest& request);
Result<std::string> comment_replies(LibraryStore& store, const HttpClient& client,
                                    platform::CredentialStore& credentials,
                                    const CommentsRequest& request);

}  // namespace tessary
