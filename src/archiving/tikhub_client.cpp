#include "archiving/tikhub_client.h"

#include <chrono>

#include "app/secrets.h"
#include "net/http_client.h"
#include "url/form_encoding.h"

namespace tessary {
namespace {

constexpr std::string_view kNoKey = "请先在高级设置中填写 TikHub API 密钥";
constexpr std::string_view kUnreadable = "TikHub 返回的数据无法解析";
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
  for (const auto& [name, value] : query) {
    url += separator;
    separator = '&';
    url += form_urlencode(name);
    url += '=';
    url += form_urlencode(value);
  }
  return url;
}

Result<ApiJson> tikhub_get(const HttpClient& client, platform::CredentialStore& credentials,
                           std::string_view endpoint, const QueryPairs& query) {
  auto key = read_secret(credentials, "tikhub-key");
  if (!key) return fail(std::string(kNoKey));

  HttpRequest request;
  request.url = tikhub_url(endpoint, query);
  request.headers = {{"Authorization", "Bearer " + *key}, {"User-Agent", std::string(kUserAgent)}};
  request.timeout = kTimeout;
  bool head_arrived = false;
  request.on_head = [&](const HttpResponse&) {
    head_arrived = true;
    return true;
  };
  // The body is gathered up to the cap; a longer one (announced or counted as it arrives) stops
  // the transfer and reads as no JSON.
  request.max_body_bytes = kApiBodyCap;
  std::string body;
  request.body_sink = [&](std::string_view chunk) {
    body += chunk;
    return true;
  };
  auto response = client.send(request);
  if (!response) {
    if (!head_arrived) return fail(with_cause("无法连接 TikHub", response.error()));
    return fail(std::string(kUnreadable));
  }
  auto reply = parse_api_json(body);
  if (!reply) return fail(std::string(kUnreadable));

  const JsonNode root = reply->root();
  if (response->status < 200 || response->status > 299) {
    return fail(with_cause("TikHub HTTP " + std::to_string(response->status),
                           api_error_message(root).value_or("请求失败")));
  }
  if (auto code = json_int64_value(json_member(root, "code")); code && *code != 200) {
    return fail(api_error_message(root).value_or("TikHub 请求失败，请检查密钥"));
  }
  return reply;
}

}  // namespace tessary
