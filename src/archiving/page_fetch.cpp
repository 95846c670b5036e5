/*
 * Fetches a link's page for archiving with one GET, adding a Cookie header when the link is https
 * and its host chooses a stored cookie secret. Two callbacks collect the answer: on_head records
 * the head and stops a non-2xx answer before its body, and body_sink appends chunks until
 * max_bytes would be passed. After send, the outcome is judged in a fixed order (no head, bad
 * status, too large, send error), so each case gets its own error text.
 */
#include "archiving/page_fetch.h"

#include "archiving/cookie_choice.h"
#include "archiving/http_status_text.h"
#include "common/unicode_text.h"
#include "net/http_client.h"
#include "url/url.h"

namespace tessary {
namespace {

bool is_success(long status) {
  return status >= 200 && status <= 299;
}

std::optional<std::string> cookie_header_for(std::string_view url, const CookieLookup& cookies) {
  auto parsed = parse_url(url);
  if (!parsed || !parsed->host || parsed->scheme != "https") return std::nullopt;
  // The parser gives domain names in lower case.
  auto secret = cookie_secret_for_host(parsed->host_text());
  if (!secret) return std::nullopt;
  return cookies(*secret);
}

std::string host_of(std::string_view url) {
  auto parsed = parse_url(url);
  return parsed ? parsed->host_text() : std::string();
}

}  // namespace

Result<FetchedPage> fetch_page(const HttpClient& client, std::string_view url,
                               const CookieLookup& cookies, std::size_t max_bytes) {
  HttpRequest request;
  request.url = std::string(url);
  if (auto cookie = cookie_header_for(url, cookies)) {
    request.headers.emplace_back("Cookie", std::move(*cookie));
  }
  std::optional<HttpResponse> head;
  std::string body;
  bool too_large = false;
  request.on_head = [&](const HttpResponse& h) {
    head = h;
    return is_success(h.status);  // the body of a refusal is not needed
  };
  request.body_sink = [&](std::string_view chunk) {
    // Compared against the room left rather than the sum, so the sum cannot overflow; body never
    // grows past max_bytes, so the subtraction does not wrap. Example: with 10 bytes of room, a
    // 20-byte chunk is refused.
    if (chunk.size() > max_bytes - body.size()) {
      too_large = true;
      return false;
    }
    body.append(chunk);
    return true;
  };
  auto sent = client.send(request);
  // A send that succeeded but produced no head still fails, with "no answer".
  if (!head) return fail("无法打开链接：" + (sent ? std::string("no answer") : sent.error()));
  if (!is_success(head->status)) return fail("网站返回 " + http_status_text(head->status));
  // Checked before `sent`, so an answer stopped by the sink reports its size; the limit is shown
  // in whole MiB.
  if (too_large) {
    return fail("读取网页失败：the page is larger than " + std::to_string(max_bytes >> 20) +
                " MiB");
  }
  if (!sent) return fail("读取网页失败：" + sent.error());
  FetchedPage page;
  page.final_url = head->final_url;
  page.host = host_of(page.final_url);
  page.body = to_valid_utf8(std::move(body));
  return page;
}

}  // namespace tessary
