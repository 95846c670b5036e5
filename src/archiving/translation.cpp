/*
 * Translates text through a user-configured chat-completions endpoint. translate checks, in this
 * order, the key, the URL from chat_completions_url, the model and may_send_key. For plain http to
 * a domain name it then calls key_address, which pins the connection to a local address. Only then
 * does it send the body from translation_body and read the answer with read_body, error_message
 * and choice_content.
 */
#include "archiving/translation.h"

#include <chrono>

#include "app/secrets.h"
#include "archiving/api_json.h"
#include "archiving/sorted_json.h"
#include "common/ascii.h"
#include "common/json_text.h"
#include "common/unicode_text.h"
#include "net/host_addresses.h"
#include "net/http_client.h"
#include "url/local_host.h"

namespace tessary {
namespace {

constexpr std::string_view kSuffix = "/chat/completions";
constexpr std::string_view kBadAddress = "API 地址无效，请填写服务商的 API 基础地址。";
constexpr std::string_view kNeedsHttps =
    "API 地址需要使用 HTTPS；本机或私有 IP 的局域网服务可使用 HTTP";
constexpr std::string_view kNoTranslation =
    "API 已响应，但没有返回 Chat Completions 格式的翻译结果。";
constexpr std::chrono::seconds kTimeout{90};
// Error details taken from a reply are cut to this many characters by first_chars.
constexpr std::size_t kDetailChars = 240;

// Case is ignored, so a base already ending in "/Chat/Completions" is used as it stands.
bool ends_with_suffix_ignoring_case(std::string_view base) {
  if (base.size() < kSuffix.size()) return false;
  return ascii_iequals(base.substr(base.size() - kSuffix.size()), kSuffix);
}

// The body read as JSON, or null when it is none (or larger or deeper than replies may be).
SortedJson read_body(std::string_view body) {
  // parse_api_json serves only as a gate for size and depth; the text is then parsed again,
  // without exceptions, into a SortedJson.
  if (!parse_api_json(body)) return nullptr;
  return SortedJson::parse(body, nullptr, false);
}

std::optional<std::string> error_message(const SortedJson& body) {
  if (!body.is_object()) return std::nullopt;
  auto error = body.find("error");
  if (error == body.end() || !error->is_object()) return std::nullopt;
  auto message = error->find("message");
  if (message == error->end() || !message->is_string()) return std::nullopt;
  return message->get<std::string>();
}

// Only choices[0].message.content counts; content that is empty after trimming is treated as no
// translation.
std::optional<std::string> choice_content(const SortedJson& body) {
  if (!body.is_object()) return std::nullopt;
  auto choices = body.find("choices");
  if (choices == body.end() || !choices->is_array() || choices->empty()) return std::nullopt;
  const SortedJson& first = (*choices)[0];
  if (!first.is_object()) return std::nullopt;
  auto message = first.find("message");
  if (message == first.end() || !message->is_object()) return std::nullopt;
  auto content = message->find("content");
  if (content == message->end() || !content->is_string()) return std::nullopt;
  const std::string_view trimmed = trim_unicode(content->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// The address a plain-http request with the key connects to: the first address of its name that
// is on this machine or a private network, so that the key goes nowhere else whatever the name
// resolves to later. None for https and for an address written in the URL (checked as it stands).
Result<std::optional<std::string>> key_address(const Url& url) {
  // The name is resolved once here; when none of its addresses is local the key is refused with
  // the HTTPS text, e.g. a bare name that resolves only to a public address.
  if (url.scheme != "http" || url.host->kind != HostKind::Domain) return std::nullopt;
  auto addresses = host_addresses(url.host->text);
  if (!addresses) return fail(with_cause("无法连接翻译服务", addresses.error()));
  for (std::string& address : *addresses) {
    if (is_local_address(address)) return std::optional(std::move(address));
  }
  return fail(std::string(kNeedsHttps));
}

}  // namespace

std::string_view target_language(std::string_view target) {
  return target == "en" ? "English" : "Simplified Chinese";
}

Result<Url> chat_completions_url(std::string_view endpoint) {
  std::string_view base = trim_unicode(endpoint);
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  if (base.empty()) return fail(std::string(kBadAddress));
  std::string text(base);
  if (!ends_with_suffix_ignoring_case(base)) text += kSuffix;
  auto url = parse_url(text);
  if (!url) return fail(std::string(kBadAddress));
  return std::move(*url);
}

bool may_send_key(const Url& url) {
  if (url.scheme == "https") return true;
  if (url.scheme != "http" || !url.host) return false;
  if (is_local_host(*url.host)) return true;
  // Model servers on the local network are often reached by a bare or mDNS name.
  if (url.host->kind != HostKind::Domain) return false;
  const std::string& name = url.host->text;
  // A name with a dot is accepted only under .local: "llm" and "box.local" pass, "llm.lan" does
  // not.
  return name.find('.') == std::string::npos || name.ends_with(".local");
}

std::string translation_body(std::string_view text, std::string_view language,
                             std::string_view model) {
  std::string prompt = "Translate the user's text into ";
  prompt += language;
  prompt += ". Preserve meaning and formatting. Output only the translation.";
  // Members are written in byte order of their names (content before role, messages before model
  // and temperature), the order SortedJson writes in.
  std::string body = "{\"messages\":[{\"content\":";
  append_json_string(body, prompt);
  body += ",\"role\":\"system\"},{\"content\":";
  append_json_string(body, text);
  body += ",\"role\":\"user\"}],\"model\":";
  append_json_string(body, model);
  body += ",\"temperature\":0.2}";
  return body;
}

Result<std::string> translate(const HttpClient& client, platform::CredentialStore& credentials,
                              const TranslationConfig& config, std::string_view text,
                              std::string_view target) {
  const std::string_view language = target_language(target);
  auto key = read_secret(credentials, "ai-key");
  if (!key) return fail("尚未配置 API 密钥。");
  auto url = chat_completions_url(config.endpoint);
  if (!url) return fail(std::move(url.error()));
  const std::string_view model = trim_unicode(config.model);
  if (model.empty()) return fail("模型名称不能为空。");
  if (!may_send_key(*url)) return fail(std::string(kNeedsHttps));
  auto address = key_address(*url);
  if (!address) return fail(std::move(address.error()));

  HttpRequest request;
  request.method = "POST";
  request.url = url->serialize();
  request.headers = {{"Authorization", "Bearer " + *key}, {"Content-Type", "application/json"}};
  request.body = translation_body(text, language, model);
  request.timeout = kTimeout;
  if (url->scheme == "http") {
    // A local endpoint that answers with a redirect gets its answer back, not the text sent on.
    request.follow_redirects = false;
    // The connection is fixed to the address key_address found, so a later lookup of the same name
    // cannot send the key elsewhere.
    request.connect_address = std::move(*address);
  }
  bool head_arrived = false;
  long status = 0;
  // The status is taken from the head because a transfer that fails later returns no response.
  request.on_head = [&](const HttpResponse& head) {
    head_arrived = true;
    status = head.status;
    return true;
  };
  std::string body;
  bool body_whole = true;
  request.body_sink = [&](std::string_view chunk) {
    // Written as a subtraction so the sum cannot overflow; body.size() never exceeds kApiBodyCap,
    // and a refused chunk leaves body_whole false.
    if (chunk.size() > kApiBodyCap - body.size()) {
      body_whole = false;
      return false;
    }
    body += chunk;
    return true;
  };
  auto response = client.send(request);
  if (!response && !head_arrived) return fail(with_cause("无法连接翻译服务", response.error()));
  // A body that broke off after the head reads as null, whatever the status was.
  const SortedJson reply = response && body_whole ? read_body(body) : SortedJson(nullptr);
  if (response) status = response->status;
  // Example: a 401 with {"error":{"message":"bad key"}} gives "API 返回 HTTP 401" with cause "bad
  // key"; without that field the reply is dumped, "null" for an unread body.
  if (status < 200 || status > 299) {
    std::string detail = error_message(reply).value_or(
        reply.dump(-1, ' ', false, SortedJson::error_handler_t::replace));
    detail = std::string(first_chars(detail, kDetailChars));
    return fail(with_cause("API 返回 HTTP " + std::to_string(status), detail));
  }
  // A 2xx whose body broke off reads as null here and ends with the no-translation text.
  auto content = choice_content(reply);
  if (!content) return fail(std::string(kNoTranslation));
  return std::move(*content);
}

}  // namespace tessary
