#pragma once
// Translation through the user's chat-completions endpoint: the request it sends and the reading
// of its answer.
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/credential_store.h"
#include "url/url.h"

namespace tessary {

class HttpClient;

struct TranslationConfig {
  std::string endpoint;  // aiEndpoint as stored
  std::string model;     // aiModel as stored
};

// "English" for the target "en", "Simplified Chinese" for every other.
std::string_view target_language(std::string_view target);

// The endpoint trimmed of white space and trailing "/", with "/chat/completions" joined as text
// unless it already ends so (case ignored); error "API 地址无效，请填写服务商的 API 基础地址。".
Result<Url> chat_completions_url(std::string_view endpoint);

// Whether the key may go to the URL as it is written: https, or http to an address of this machine
// or a private network, or to a name that may be one ("localhost", a name without a dot or ending
// in ".local"). `translate` then resolves such a name and sends only to a local address of it.
bool may_send_key(const Url& url);

// The compact request body: messages (system prompt, then the text as given), model, temperature.
std::string translation_body(std::string_view text, std::string_view language,
                             std::string_view model);

// Reads "ai-key", checks the configuration and sends one request. Errors: "尚未配置 API 密钥。",
// the address and model texts, the HTTPS text, "无法连接翻译服务：{}", "API 返回 HTTP {}：{}",
// "API 已响应，但没有返回 Chat Completions 格式的翻译结果。".
Result<std::string> translate(const HttpClient& client, platform::CredentialStore& credentials,
                              const TranslationConfig& config, std::string_view text,
                              std::string_view target);

}  // namespace tessary
