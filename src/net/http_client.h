#pragma once
// The shared HTTP client: one cookie store (in memory only), one DNS cache and one TLS session
// cache for every request, default headers, redirects followed (at most 10 in a row), and a total
// time-out per request that covers connecting, sending, the answer's head and its body. Safe to use
// from any number of threads at once.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace tessary {

// What kind of failure ended a request, for callers that answer a refused connection or an
// oversized answer differently.
enum class HttpFailureKind { CouldNotConnect, BodyTooLarge, Other };
using HttpFailure = Failure<HttpFailureKind>;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
  long status = 0;
  std::string final_url;  // after redirects
  HttpHeaders headers;    // of the final answer, as received
  std::string body;       // empty when the request had a body sink

  // The value of the first header of that name (ASCII case ignored), or none.
  std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  // Sent in this order. A header named like a default header (User-Agent, Accept, Accept-Language)
  // replaces it. Cookie and Authorization go only to the first URL's host and port: a redirect to
  // another host, port or scheme carries them no further.
  HttpHeaders headers;
  std::string body;
  // Replaces the client's total time-out of 40 s.
  std::optional<std::chrono::milliseconds> timeout;
  // Called once with the head of the final answer (status, final URL, headers; no body), before any
  // of its body arrives; returning false stops the transfer there, and `send` fails.
  std::function<bool(const HttpResponse& head)> on_head;
  // When set, receives the final answer's body in chunks instead of `HttpResponse::body`; returning
  // false stops the transfer, and `send` fails.
  std::function<bool(std::string_view chunk)> body_sink;
  // When set, the body is read from this open file (from its current position) instead of `body`,
  // and exactly `body_file_size` bytes are sent with that Content-Length. The caller keeps the file
  // open until `send` returns.
  std::FILE* body_file = nullptr;
  std::uint64_t body_file_size = 0;
  // Replaces the client's choice for this request (off: a 3xx answer reaches the caller as it is).
  std::optional<bool> follow_redirects;
  // When set, every connection of this request goes to exactly this numeric address ("10.0.0.2",
  // "fd00::1"), on the URL's port, whatever its host name resolves to; no proxy is used then.
  std::optional<std::string> connect_address;

  // The most bytes of body the final answer may have, whether kept or given to `body_sink`. A
  // longer answer (by its Content-Length, checked after `on_head` accepted the head, or counted as
  // it arrives) stops the transfer there, and `send` fails with kind BodyTooLarge; no byte past
  // the cap is kept or handed on. A body kept in the answer has room for the cap from its first
  // byte (memory is used only as it fills), so it is never copied while it grows.
  std::optional<std::uint64_t> max_body_bytes;
};

// How a client is built. The defaults make the shared client; sync builds its own with the last
// four set. Only tests set `connect_to`, `ca_file` and `timeout_ceiling` (no environment variable
// does).
struct HttpClientOptions {
  // CURLOPT_CONNECT_TO entries ("HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT"). When any is given, a
  // catch-all entry follows them that sends every other host and port to port 0 of 127.0.0.1,
  // where no server can listen, so such a request never leaves the machine and fails at once; no
  // proxy is used then either.
  std::vector<std::string> connect_to;
  // Certificates trusted in place of the default CA bundle (CURLOPT_CAINFO).
  std::optional<std::filesystem::path> ca_file;
  // No request's total time-out exceeds this.
  std::optional<std::chrono::milliseconds> timeout_ceiling;
  // The total time-out of a request that sets none of its own (kDefaultTimeout when none).
  std::optional<std::chrono::milliseconds> default_timeout;
  // Off: a 3xx answer is handed to the caller as it is.
  bool follow_redirects = true;
  // Off: no cookie store; Set-Cookie is ignored and no Cookie header is sent.
  bool cookies = true;
  // Off: no default User-Agent and Accept-Language headers ("Accept: */*" stays).
  bool browser_headers = true;
};

class HttpClient {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{40'000};
  static constexpr long kMaxRedirects = 10;
  static constexpr std::string_view kUserAgent =
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
      "Version/18.0 Safari/605.1.15";
  static constexpr std::string_view kAcceptLanguage = "zh-CN,zh;q=0.9,en;q=0.8";

  static Result<std::shared_ptr<HttpClient>> create(HttpClientOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends the request and gives the final answer whatever its status; fails with the transfer's
  // error text (cannot connect, time-out, too many redirects, an invalid header ...).
  Result<HttpResponse> send(const HttpRequest& request) const;
  // The same, with a failure that tells a refused or unreachable connection from the others.
  KindResult<HttpResponse, HttpFailureKind> send_detailed(const HttpRequest& request) const;

 private:
  struct Impl;
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessary
