#pragma once
// A Xiaohongshu note's like and comment counts, read from the social-data API's note detail.
#include <optional>
#include <string_view>

#include "archiving/api_json.h"
#include "archiving/archive_task.h"
#include "common/result.h"
#include "platform/credential_store.h"

namespace tessary {

class HttpClient;

// The counts under data (or data.data): "interact_info" (or "interactInfo"), "liked_count" and
// "comment_count"; each absent when not given.
NoteCounts read_note_counts(JsonNode reply);

// Requests the note detail for the link and reads its counts; fails with `tikhub_get`'s text.
Result<NoteCounts> fetch_note_counts(const HttpClient& client,
                                     platform::CredentialStore& credentials, std::string_view link);

// The counts for an archived item: fetched only when comments are enabled, the item's link is on
// a Xiaohongshu host and a key is stored; none when not fetched or when the request fails.
std::optional<NoteCounts> archive_note_counts(const HttpClient& client,
                                              platform::CredentialStore& credentials,
                                              bool comments_enabled, std::string_view item_url);

}  // namespace tessary
