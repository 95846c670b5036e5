#pragma once
// Requests to the outside social-data API (TikHub) for Xiaohongshu notes: one GET per call with
// the user's key, read into JSON with the API's error texts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archiving/api_json.h"
#include "common/result.h"
#include "platform/credential_store.h"

namespace tessary {

class HttpClient;

// The API's base address; a request for endpoint E goes to it, "/" and E.
inline constexpr std::string_view kTikhubBase = "https://api.tikhub.io/api/v1/xiaohongshu/app_v2";

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// The base address, "/", the endpoint and the pairs form-urlencoded in order (every pair, also
// one with an empty value).
std::string tikhub_url(std::string_view endpoint, const QueryPairs& query);

inline constexpr std::string_view kTikhubUnreadable = "TikHub 返回的数据无法解析";

// An answer's status and its body, not yet read.
struct TikhubBody {
  int status = 0;
  std::string text;
};

// The most bytes of body an answer may have, and the failure a longer one reads as.
struct TikhubBodyCap {
  std::size_t bytes = 0;
  std::string_view too_large;
};

inline constexpr TikhubBodyCap kTikhubBodyCap{kApiBodyCap, kTikhubUnreadable};

// Reads "tikhub-key" and sends the request. Errors: "请先在高级设置中填写 TikHub API 密钥" (no
// request made), "无法连接 TikHub：{}" (no answer head), the cap's text for a body past the cap,
// "TikHub 返回的数据无法解析" (a body that cannot be read).
Result<TikhubBody> tikhub_fetch(const HttpClient& client, platform::CredentialStore& credentials,
                                std::string_view endpoint, const QueryPairs& query,
                                const TikhubBodyCap& cap = kTikhubBodyCap);

// The failure a body read as JSON tells, from the answer's status, the root's "code" when an
// integer and its message (`api_error_message`): "TikHub HTTP {}：{}" for a status outside 2xx,
// for a code other than 200 the message or "TikHub 请求失败，请检查密钥"; none for a success.
std::optional<std::string> tikhub_failure(int status, std::optional<std::int64_t> code,
                                          std::optional<std::string> message);

// `tikhub_fetch`, then the body read as JSON and checked with `tikhub_failure`. Errors:
// "请先在高级设置中填写 TikHub API 密钥" (no request made), "无法连接 TikHub：{}" (no answer head),
// "TikHub 返回的数据无法解析" (a body that cannot be read or is no JSON, whatever the status),
// "TikHub HTTP {}：{}", and for a body whose integer "code" is not 200 the API's message or "TikHub
// 请求失败，请检查密钥".
Result<ApiJson> tikhub_get(const HttpClient& client, platform::CredentialStore& credentials,
                           std::string_view endpoint, const QueryPairs& query);

}  // namespace tessary
