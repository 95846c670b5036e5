#include "net/http_client.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <mutex>

#include "common/ascii.h"

namespace tessary {
namespace {

// Idle handles kept for reuse; each keeps its own open connections for the next request.
constexpr std::size_t kMaxIdleHandles = 8;

// Where a client with connect-to entries sends every host and port they do not name: nothing can
// listen on port 0, so the connection is refused at once.
constexpr const char* kConnectToNowhere = "::127.0.0.1:0";

// RFC 9110 token characters (header names, methods).
bool is_token(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) return false;
    return std::string_view("\"(),/:;<=>?@[\\]{}").find(c) == std::string_view::npos;
  });
}

// A header value may hold visible characters, spaces and tabs, but no line break or other control.
bool is_header_value(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '\t' || (u >= 0x20 && u != 0x7F);
  });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

struct HeaderList {
  curl_slist* list = nullptr;
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) return false;
    list = next;
    return true;
  }
};

// What one transfer collects: the head of the answer now being received and the body of the final
// one. Heads of followed redirects and interim (1xx) answers are dropped.
struct Transfer {
  CURL* curl = nullptr;
  const HttpRequest* request = nullptr;
  HttpResponse response;
  bool in_head = false;
  bool final_head = false;  // the head of the answer that is delivered has ended
  bool refused = false;     // the head or body reader stopped the transfer
  bool too_large = false;   // the final answer's body is longer than the request allows
  bool follows_redirects = true;
  std::uint64_t body_bytes = 0;
};

// Whether the head announces a body longer than the request allows.
bool announces_too_much(const Transfer& t) {
  const auto length = t.response.header("Content-Length");
  if (!t.request->max_body_bytes || !length) return false;
  const std::string_view digits = trim(*length);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (end != digits.data() + digits.size()) return false;  // libcurl judges a malformed length
  return ec == std::errc::result_out_of_range ||
         (ec == std::errc() && value > *t.request->max_body_bytes);
}

void end_of_head(Transfer& t) {
  t.in_head = false;
  const long status = t.response.status;
  if (status >= 100 && status < 200) return;
  // libcurl follows every 3xx answer that names a Location (and fails after the tenth in a row).
  const auto location = t.response.header("Location");
  if (t.follows_redirects && status >= 300 && status < 400 && location &&
      !trim(*location).empty()) {
    return;
  }
  t.final_head = true;
  char* url = nullptr;
  if (curl_easy_getinfo(t.curl, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
    t.response.final_url = url;
  }
  if (t.request->on_head && !t.request->on_head(t.response)) {
    t.refused = true;
  } else if (announces_too_much(t)) {
    t.too_large = t.refused = true;
  }
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    t.in_head = true;
    t.final_head = false;
    t.response.headers.clear();
    t.response.status = 0;
    const auto space = line.find(' ');
    if (space != std::string_view::npos) {
      std::string_view code = line.substr(space + 1, 3);
      long status = 0;
      for (char c : code) {
        if (c < '0' || c > '9') break;
        status = status * 10 + (c - '0');
      }
      t.response.status = status;
    }
    return n;
  }
  if (!t.in_head) return n;  // trailers
  if (trim(line).empty()) {
    end_of_head(t);
    return t.refused ? 0 : n;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  t.response.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                  std::string(trim(line.substr(colon + 1))));
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (!t.final_head) return n;  // the body of an answer that is not delivered
  t.body_bytes += n;
  if (t.request->max_body_bytes && t.body_bytes > *t.request->max_body_bytes) {
    t.too_large = t.refused = true;
    return 0;
  }
  std::string_view chunk(data, n);
  if (t.request->body_sink) {
    if (!t.request->body_sink(chunk)) {
      t.refused = true;
      return 0;
    }
    return n;
  }
  // Room for the cap from the start: pages are only used as the body fills them, and a growing
  // body is never copied (which would hold it twice).
  if (t.request->max_body_bytes && t.response.body.empty()) {
    t.response.body.reserve(*t.request->max_body_bytes);
  }
  t.response.body.append(chunk);
  return n;
}

size_t on_upload(char* data, size_t size, size_t count, void* user) {
  return std::fread(data, size, count, static_cast<std::FILE*>(user));
}

bool has_header(const HttpHeaders& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return ascii_iequals(h.first, name); });
}

}  // namespace

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (ascii_iequals(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

struct HttpClient::Impl {
  // The test-only options; read only after creation.
  HeaderList connect_to;
  std::string ca_file;
  std::optional<std::chrono::milliseconds> timeout_ceiling;
  std::optional<std::chrono::milliseconds> default_timeout;
  bool follow_redirects = true;
  bool cookies = true;
  bool browser_headers = true;
  CURLSH* share = nullptr;
  // One lock per kind of shared data, as libcurl asks.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  std::mutex pool_mutex;
  std::vector<CURL*> idle;

  ~Impl() {
    for (CURL* curl : idle) curl_easy_cleanup(curl);
    if (share) curl_share_cleanup(share);
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Impl*>(user)->locks[static_cast<std::size_t>(data)].unlock();
  }

  CURL* acquire() {
    {
      std::lock_guard l(pool_mutex);
      if (!idle.empty()) {
        CURL* curl = idle.back();
        idle.pop_back();
        return curl;
      }
    }
    return curl_easy_init();
  }

  void release(CURL* curl) {
    // Clearing the cookie file list first: libcurl 7.88's reset drops that list without freeing it.
    // The cookies themselves live in the share and stay.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, nullptr);
    curl_easy_reset(curl);
    std::lock_guard l(pool_mutex);
    if (idle.size() < kMaxIdleHandles) {
      idle.push_back(curl);
    } else {
      curl_easy_cleanup(curl);
    }
  }
};

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::~HttpClient() = default;

Result<std::shared_ptr<HttpClient>> HttpClient::create(HttpClientOptions options) {
  static std::once_flag once;
  static CURLcode global = CURLE_OK;
  std::call_once(once, [] { global = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (global != CURLE_OK) return fail(curl_easy_strerror(global));

  auto impl = std::make_unique<Impl>();
  if (!options.connect_to.empty()) {
    for (const auto& entry : options.connect_to) {
      if (!impl->connect_to.add(entry)) return fail("out of memory");
    }
    if (!impl->connect_to.add(kConnectToNowhere)) return fail("out of memory");
  }
  if (options.ca_file) impl->ca_file = options.ca_file->string();
  impl->timeout_ceiling = options.timeout_ceiling;
  impl->default_timeout = options.default_timeout;
  impl->follow_redirects = options.follow_redirects;
  impl->cookies = options.cookies;
  impl->browser_headers = options.browser_headers;
  impl->share = curl_share_init();
  if (!impl->share) return fail("cannot create the shared HTTP state");
  // The connection cache stays with each handle (handles are reused from a pool): libcurl does not
  // support one connection cache shared by threads that run at the same time.
  for (curl_lock_data data :
       {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
    if (data == CURL_LOCK_DATA_COOKIE && !impl->cookies) continue;
    if (CURLSHcode rc = curl_share_setopt(impl->share, CURLSHOPT_SHARE, data); rc != CURLSHE_OK) {
      return fail(curl_share_strerror(rc));
    }
  }
  curl_share_setopt(impl->share, CURLSHOPT_USERDATA, impl.get());
  curl_share_setopt(impl->share, CURLSHOPT_LOCKFUNC, &Impl::lock);
  curl_share_setopt(impl->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
  return std::shared_ptr<HttpClient>(new HttpClient(std::move(impl)));
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request) const {
  auto response = send_detailed(request);
  if (!response) return fail(std::move(response.error().text));
  return std::move(*response);
}

KindResult<HttpResponse, HttpFailureKind> HttpClient::send_detailed(
    const HttpRequest& request) const {
  const auto other = [](std::string text) { return fail(HttpFailureKind::Other, std::move(text)); };
  if (!is_token(request.method))
    return other(fmt::format("invalid HTTP method `{}`", request.method));
  HeaderList headers;
  const auto add_default = [&](std::string_view name, std::string_view value) {
    return has_header(request.headers, name) || headers.add(fmt::format("{}: {}", name, value));
  };
  bool ok = add_default("Accept", "*/*");
  if (impl_->browser_headers) {
    ok = ok && add_default("User-Agent", kUserAgent) &&
         add_default("Accept-Language", kAcceptLanguage);
  }
  for (const auto& [name, value] : request.headers) {
    if (!is_token(name)) return other(fmt::format("invalid HTTP header name `{}`", name));
    if (!is_header_value(value))
      return other(fmt::format("invalid value of HTTP header `{}`", name));
    // "Name;" is libcurl's way of sending a header with an empty value.
    ok = ok && headers.add(value.empty() ? name + ";" : fmt::format("{}: {}", name, value));
  }
  // Headers libcurl would add on its own for a request body.
  ok = ok && headers.add("Expect:");
  if (!has_header(request.headers, "Content-Type")) ok = ok && headers.add("Content-Type:");
  if (!ok) return other("out of memory");

  CURL* curl = impl_->acquire();
  if (!curl) return other("cannot create an HTTP transfer");
  struct Release {
    Impl& impl;
    CURL* curl;
    ~Release() { impl.release(curl); }
  } release{*impl_, curl};

  Transfer t;
  t.curl = curl;
  t.request = &request;
  t.follows_redirects = request.follow_redirects.value_or(impl_->follow_redirects);
  char error[CURL_ERROR_SIZE] = {};
  auto timeout = request.timeout.value_or(impl_->default_timeout.value_or(kDefaultTimeout));
  if (impl_->timeout_ceiling) timeout = std::min(timeout, *impl_->timeout_ceiling);
  const long timeout_ms = std::max<long>(1, static_cast<long>(timeout.count()));

  curl_easy_setopt(curl, CURLOPT_SHARE, impl_->share);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  if (t.follows_redirects) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  }
  if (impl_->cookies) {
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");  // the cookie engine, in memory only
  }
  // One limit for the whole request; the connect phase gets no shorter one of its own.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // The request's own address goes before the client's entries: libcurl takes the first match.
  HeaderList pinned;
  curl_slist* connect_to = impl_->connect_to.list;
  if (request.connect_address) {
    const std::string& address = *request.connect_address;
    bool ok = pinned.add(address.find(':') == std::string::npos ? "::" + address + ":"
                                                                : "::[" + address + "]:");
    for (const curl_slist* entry = impl_->connect_to.list; ok && entry; entry = entry->next) {
      ok = pinned.add(entry->data);
    }
    if (!ok) return other("out of memory");
    connect_to = pinned.list;
  }
  if (connect_to) {
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connect_to);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // a proxy would bypass the entries
  }
  if (!impl_->ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, impl_->ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);  // a proxy's answer is no head
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);

  if (request.body_file) {
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &on_upload);
    curl_easy_setopt(curl, CURLOPT_READDATA, request.body_file);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE,
                     static_cast<curl_off_t>(request.body_file_size));
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "GET" && request.body.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD" && request.body.empty()) {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    if (request.method == "POST" || !request.body.empty()) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    }
    // POST stays a plain POST so that a 301, 302 or 303 turns it into a GET, as browsers do.
    if (request.method != "POST") {
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  }

  const CURLcode rc = curl_easy_perform(curl);
  if (rc != CURLE_OK) {
    if (t.too_large) {
      return fail(
          HttpFailureKind::BodyTooLarge,
          fmt::format("the answer's body is longer than {} bytes", *request.max_body_bytes));
    }
    if (t.refused) return other("the reader of the answer stopped the transfer");
    const auto kind =
        rc == CURLE_COULDNT_CONNECT ? HttpFailureKind::CouldNotConnect : HttpFailureKind::Other;
    return fail(kind, error[0] ? std::string(error) : std::string(curl_easy_strerror(rc)));
  }
  char* url = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
    t.response.final_url = url;
  }
  long status = 0;
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status) {
    t.response.status = status;
  }
  return std::move(t.response);
}

}  // namespace tessary
