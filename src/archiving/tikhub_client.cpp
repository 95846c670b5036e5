/*
 * Sends GET requests to the TikHub endpoints and turns their answers into JSON or an error text.
 * tikhub_fetch reads the stored key, builds the URL with tikhub_url and gathers the body up to a
 * cap. tikhub_get then parses that body and passes its status, code and message to tikhub_failure.
 */
#include "archiving/tikhub_client.h"

#include <chrono>

#include "app/secrets.h"
#include "net/http_client.h"
#include "url/form_encoding.h"

namespace tessary {
namespace {

constexpr std::string_view kNoKey = "请先在高级设置中填写 TikHub API 密钥";
constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 18_0 like Mac OS X) AppleWebKit/605.1.15 Version/18.0 "
    "Mobile/15E148 Safari/604.1";
constexpr std::chrono::seconds kTimeout{25};

}  // namespace

std::string tikhub_url(std::string_view endpoint, const QueryPairs& query) {
  std::string url(kTikhubBase);
  url += '/';
  url += endpoint;
  char separator = '?';
  // Example: endpoint E with pairs (a,1),(b,2) gives the base, "/E?a=1&b=2"; an empty list adds no
  // "?".
  for (const auto& [name, value] : query) {
    url += separator;
    separator = '&';
    url += form_urlencode(name);
    url += '=';
    url += form_urlencode(value);
  }
  return url;
}

Result<TikhubBody> tikhub_fetch(const HttpClient& client, platform::CredentialStore& credentials,
                                std::string_view endpoint, const QueryPairs& query,
                                const TikhubBodyCap& cap) {
  auto key = read_secret(credentials, "tikhub-key");
  if (!key) return fail(std::string(kNoKey));

  HttpRequest request;
  request.url = tikhub_url(endpoint, query);
  request.headers = {{"Authorization", "Bearer " + *key}, {"User-Agent", std::string(kUserAgent)}};
  request.timeout = kTimeout;
  // Set once the answer head arrives, so a failure before it reads as a connection failure and one
  // after it as a body failure.
  bool head_arrived = false;
  request.on_head = [&](const HttpResponse&) {
    head_arrived = true;
    return true;
  };
  // The body is gathered up to the cap; a longer one (announced or counted as it arrives) stops
  // the transfer.
  request.max_body_bytes = cap.bytes;
  // Room for the largest body at once: a body that grows is copied, the old and the new text both
  // held meanwhile, and pages of the room never written to take no memory.
  TikhubBody body;
  body.text.reserve(cap.bytes);
  request.body_sink = [&](std::string_view chunk) {
    body.text += chunk;
    return true;
  };
  auto response = client.send_detailed(request);
  if (!response) {
    if (!head_arrived) return fail(with_cause("无法连接 TikHub", response.error().text));
    if (response.error().kind == HttpFailureKind::BodyTooLarge) {
      return fail(std::string(cap.too_large));
    }
    return fail(std::string(kTikhubUnreadable));
  }
  // Any status is returned here; judging it is left to the caller, as tikhub_get does through
  // tikhub_failure.
  body.status = response->status;
  return body;
}

std::optional<std::string> tikhub_failure(int status, std::optional<std::int64_t> code,
                                          std::optional<std::string> message) {
  // The status is checked before the code: a 404 without a message gives "TikHub HTTP 404" with
  // cause "请求失败"; a 200 with code 500 gives the message or the key hint; a missing code counts as
  // success.
  if (status < 200 || status > 299) {
    return with_cause("TikHub HTTP " + std::to_string(status), message.value_or("请求失败"));
  }
  if (code && *code != 200) return message.value_or("TikHub 请求失败，请检查密钥");
  return std::nullopt;
}

Result<ApiJson> tikhub_get(const HttpClient& client, platform::CredentialStore& credentials,
                           std::string_view endpoint, const QueryPairs& query) {
  auto body = tikhub_fetch(client, credentials, endpoint, query);
  if (!body) return fail(std::move(body.error()));
  auto reply = parse_api_json(body->text);
  // A body that is not JSON yields the unreadable text even for a non-2xx status, since the status
  // is only judged after parsing.
  if (!reply) return fail(std::string(kTikhubUnreadable));
  const JsonNode root = reply->root();
  if (auto failure = tikhub_failure(body->status, json_int64_value(json_member(root, "code")),
                                    api_error_message(root))) {
    return fail(std::move(*failure));
  }
  return reply;
}

}  // namespace tessary
