/*
 * Reads a note's like and comment counts from the social-data API's note detail, and decides when
 * an archived item asks for them. archive_note_counts runs its checks in order (comments enabled,
 * a parseable URL with a host, a counts host, a stored key) before fetch_note_counts sends the
 * request, whose reply read_note_counts walks. Any failure along the way gives no counts rather
 * than an error.
 */
#include "archiving/note_counts.h"

#include "app/secrets.h"
#include "archiving/cookie_choice.h"
#include "archiving/tikhub_client.h"
#include "common/ascii.h"
#include "url/url.h"

namespace tessary {

NoteCounts read_note_counts(JsonNode reply) {
  using simdjson::dom::element_type;
  const auto is_object = [](const std::optional<JsonNode>& node) {
    return node && node->type() == element_type::OBJECT;
  };
  // The note may sit one level deeper, as data.data; the inner value replaces the outer only when
  // it is an object.
  std::optional<JsonNode> node = json_member(reply, "data");
  if (is_object(node)) {
    if (auto inner = json_member(*node, "data"); is_object(inner)) node = inner;
  }
  NoteCounts counts;
  if (!node) return counts;
  std::optional<JsonNode> info = json_member(*node, "interact_info");
  if (!is_object(info)) info = json_member(*node, "interactInfo");
  if (!is_object(info)) return counts;
  counts.likes = json_value_text(json_member(*info, "liked_count"));
  counts.comments = json_value_text(json_member(*info, "comment_count"));
  return counts;
}

Result<NoteCounts> fetch_note_counts(const HttpClient& client,
                                     platform::CredentialStore& credentials,
                                     std::string_view link) {
  auto reply =
      tikhub_get(client, credentials, "get_image_note_detail", {{"share_text", std::string(link)}});
  if (!reply) return fail(std::move(reply.error()));
  return read_note_counts(reply->root());
}

std::optional<NoteCounts> archive_note_counts(const HttpClient& client,
                                              platform::CredentialStore& credentials,
                                              bool comments_enabled, std::string_view item_url) {
  if (!comments_enabled) return std::nullopt;
  auto url = parse_url(item_url);
  if (!url || !url->host) return std::nullopt;
  std::string host = url->host->text;
  // Lowered so the host check does not depend on the letter case in the link.
  for (char& c : host) c = ascii_lower(c);
  if (!is_counts_host(host)) return std::nullopt;
  // Without a stored key no request is made at all.
  if (!read_secret(credentials, "tikhub-key")) return std::nullopt;
  auto counts = fetch_note_counts(client, credentials, item_url);
  if (!counts) return std::nullopt;
  return std::move(*counts);
}

}  // namespace tessary
