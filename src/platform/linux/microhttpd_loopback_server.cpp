#include "platform/linux/microhttpd_loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "common/ascii.h"
#include "platform/kept_replies.h"

namespace tessary::platform {
namespace {

constexpr std::size_t kSecretBytes = 16;
// The type of a kept reply as sent: the reply's JSON text in a gzip file, which the page
// decompresses as it reads it.
constexpr const char* kCompressedReplyType = "application/gzip";
// The header that gives the length of the text inside a compressed reply.
constexpr const char* kReplyLengthHeader = "X-Reply-Length";
// Connections at once. None times out: a paused video keeps its connection waiting.
constexpr unsigned kConnectionLimit = 64;

Result<std::string> random_secret() {
  std::array<unsigned char, kSecretBytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("no random bytes for the loopback server: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string secret;
  for (unsigned char b : bytes) {
    secret += kHex[b >> 4];
    secret += kHex[b & 0xf];
  }
  return secret;
}

// Takes as long for every text of the secret's length, however many leading characters match.
bool same_secret(std::string_view given, std::string_view secret) {
  if (given.size() != secret.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < secret.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ secret[i]);
  return diff == 0;
}

// The path is handed on as it came, percent-encoded: the handler decodes it once itself.
size_t keep_escaped(void*, MHD_Connection*, char* uri) {
  return std::strlen(uri);
}

MHD_Response* file_response(const SchemeResponse& answer) {
  const int fd = open(answer.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    close(fd);
    return nullptr;
  }
  // The part that is there now, should the file have shrunk since the handler looked.
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
  const std::uint64_t offset = std::min(answer.file_offset, size);
  const std::uint64_t length = std::min(answer.file_length.value_or(size), size - offset);
  MHD_Response* response = MHD_create_response_from_fd_at_offset64(length, fd, offset);
  if (!response) close(fd);
  return response;
}

MHD_Response* text_response(std::string_view text) {
  return MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()),
                                         MHD_RESPMEM_MUST_COPY);
}

MHD_Result send_text(MHD_Connection* connection, unsigned status, std::string_view text,
                     const char* allow = "GET, HEAD") {
  MHD_Response* response = text_response(text);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, "Content-Type", "text/plain");
  if (status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(response, "Allow", allow);
  const MHD_Result queued = MHD_queue_response(connection, status, response);
  MHD_destroy_response(response);
  return queued;
}

MHD_Result send_answer(MHD_Connection* connection, SchemeResponse answer) {
  MHD_Response* response = nullptr;
  if (!answer.file.empty()) {
    response = file_response(answer);
    if (!response) return send_text(connection, MHD_HTTP_NOT_FOUND, "not found");
  } else {
    response = text_response(answer.body);
    if (!response) return MHD_NO;
  }
  if (!answer.content_type.empty())
    MHD_add_response_header(response, "Content-Type", answer.content_type.c_str());
  for (const auto& [name, value] : answer.headers) {
    // The length is the response's own, which the server writes itself.
    if (ascii_iequals(name, "Content-Length")) continue;
    MHD_add_response_header(response, name.c_str(), value.c_str());
  }
  const MHD_Result queued =
      MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  MHD_destroy_response(response);
  return queued;
}

// A kept reply's text, sent gzip-compressed as the server writes it. The web view hands a body to
// the page in pieces of 8 KB, each across its processes at a cost of its own (a shared-memory
// mapping); the compressed list takes a fraction of them. The body is the compressed file itself
// (no Content-Encoding), so that the page decompresses it where it reads it, off the web view's
// network side.
class CompressedReply {
 public:
  explicit CompressedReply(std::string text) : text_(std::move(text)) {}
  ~CompressedReply() {
    if (started_) deflateEnd(&stream_);
  }
  CompressedReply(const CompressedReply&) = delete;
  CompressedReply& operator=(const CompressedReply&) = delete;

  bool start() {
    // windowBits 15 + 16: a gzip wrapper; level 1: the item list compresses several-fold at that
    // level already, and more effort would hold up the server's thread for little.
    started_ = deflateInit2(&stream_, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    return started_;
  }

  // Writes the next compressed bytes into `out`: how many, or MHD's end or error marker.
  ssize_t next(char* out, std::size_t room) {
    if (finished_) return MHD_CONTENT_READER_END_OF_STREAM;
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(room, kMaxPiece));
    while (stream_.avail_out > 0) {
      if (stream_.avail_in == 0 && taken_ < text_.size()) {
        const std::size_t piece = std::min(text_.size() - taken_, kMaxPiece);
        // zlib only reads through its input pointer.
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text_.data() + taken_));
        stream_.avail_in = static_cast<uInt>(piece);
        taken_ += piece;
      }
      const bool last = taken_ == text_.size();
      const int status = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        finished_ = true;
        break;
      }
      if (status != Z_OK && status != Z_BUF_ERROR) return MHD_CONTENT_READER_END_WITH_ERROR;
    }
    const std::size_t written = stream_.next_out - reinterpret_cast<Bytef*>(out);
    if (written == 0) return finished_ ? MHD_CONTENT_READER_END_OF_STREAM : 0;
    return static_cast<ssize_t>(written);
  }

 private:
  static constexpr std::size_t kMaxPiece = 256 * 1024;
  std::string text_;
  std::size_t taken_ = 0;
  z_stream stream_{};
  bool started_ = false;
  bool finished_ = false;
};

MHD_Response* reply_response(std::string text) {
  auto* reply = new CompressedReply(std::move(text));
  if (!reply->start()) {
    delete reply;
    return nullptr;
  }
  MHD_Response* response = MHD_create_response_from_callback(
      MHD_SIZE_UNKNOWN, 64 * 1024,
      [](void* p, std::uint64_t, char* out, std::size_t room) {
        return static_cast<CompressedReply*>(p)->next(out, room);
      },
      reply, [](void* p) { delete static_cast<CompressedReply*>(p); });
  if (!response) delete reply;
  return response;
}

class MicrohttpdLoopbackServer final : public LoopbackServer {
 public:
  MicrohttpdLoopbackServer(SchemeHandler handler, std::string secret, std::string page_origin)
      : handler_(std::move(handler)),
        secret_(std::move(secret)),
        page_origin_(std::move(page_origin)) {}

  ~MicrohttpdLoopbackServer() override {
    if (daemon_) MHD_stop_daemon(daemon_);
  }

  Result<void> start() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    daemon_ = MHD_start_daemon(MHD_USE_AUTO_INTERNAL_THREAD, 0, nullptr, nullptr,
                               &MicrohttpdLoopbackServer::on_request, this, MHD_OPTION_SOCK_ADDR,
                               reinterpret_cast<const sockaddr*>(&address),
                               MHD_OPTION_UNESCAPE_CALLBACK, &keep_escaped, nullptr,
                               MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit, MHD_OPTION_END);
    if (!daemon_) return fail("the loopback server could not start on 127.0.0.1");
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    if (!info || info->port == 0) return fail("the loopback server has no port");
    host_ = "127.0.0.1:" + std::to_string(info->port);
    base_url_ = "http://" + host_ + "/" + secret_;
    ready_.store(true, std::memory_order_release);
    return {};
  }

  const std::string& base_url() const override { return base_url_; }

  std::string keep_reply(std::string text) override {
    return base_url_ + std::string(kKeptReplyPath) + replies_.put(std::move(text));
  }

 private:
  static MHD_Result on_request(void* self, MHD_Connection* connection, const char* url,
                               const char* method, const char*, const char*, size_t*, void**) {
    return static_cast<MicrohttpdLoopbackServer*>(self)->answer(connection, url, method);
  }

  MHD_Result answer(MHD_Connection* connection, std::string_view url, std::string_view method) {
    // A request that comes before the server knows its own address.
    if (!ready_.load(std::memory_order_acquire))
      return send_text(connection, MHD_HTTP_SERVICE_UNAVAILABLE, "not ready");
    const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Host");
    if (!host || host_ != host) return send_text(connection, MHD_HTTP_FORBIDDEN, "forbidden");
    if (method != MHD_HTTP_METHOD_GET && method != MHD_HTTP_METHOD_HEAD)
      return send_text(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "method not allowed");
    // "/<secret>/<path>"
    if (!url.starts_with('/')) return send_text(connection, MHD_HTTP_NOT_FOUND, "not found");
    url.remove_prefix(1);
    const std::size_t slash = url.find('/');
    const std::string_view given = url.substr(0, slash);
    if (!same_secret(given, secret_)) return send_text(connection, MHD_HTTP_NOT_FOUND, "not found");
    const std::string path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    if (path.starts_with(kKeptReplyPath)) return send_reply(connection, path, method);
    const char* range = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Range");
    SchemeResponse reply;
    try {
      reply = handler_(path, range ? range : "");
    } catch (...) {
      return send_text(connection, MHD_HTTP_INTERNAL_SERVER_ERROR, "internal error");
    }
    return send_answer(connection, std::move(reply));
  }

  // A kept reply, to a GET only: a HEAD would learn that the token is good without reading it.
  MHD_Result send_reply(MHD_Connection* connection, std::string_view path,
                        std::string_view method) {
    if (method != MHD_HTTP_METHOD_GET)
      return send_text(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "method not allowed", "GET");
    std::optional<std::string> text = replies_.take(path.substr(kKeptReplyPath.size()));
    if (!text) return send_refusal(connection, MHD_HTTP_NOT_FOUND, "not found");
    // The text's own length: the page gives it to the body it decompresses as that body's
    // Content-Length.
    const std::string text_length = std::to_string(text->size());
    MHD_Response* response = reply_response(std::move(*text));
    if (!response) return MHD_NO;
    MHD_add_response_header(response, "Content-Type", kCompressedReplyType);
    MHD_add_response_header(response, kReplyLengthHeader, text_length.c_str());
    MHD_add_response_header(response, "Access-Control-Expose-Headers", kReplyLengthHeader);
    return send_for_page(connection, MHD_HTTP_OK, response);
  }

  // A refusal the page's origin may read the status of.
  MHD_Result send_refusal(MHD_Connection* connection, unsigned status, std::string_view text) {
    MHD_Response* response = text_response(text);
    if (response) MHD_add_response_header(response, "Content-Type", "text/plain");
    return send_for_page(connection, status, response);
  }

  // Queues a reply's answer with the headers that keep it out of caches and let the page's origin
  // read it.
  MHD_Result send_for_page(MHD_Connection* connection, unsigned status, MHD_Response* response) {
    if (!response) return MHD_NO;
    MHD_add_response_header(response, "Cache-Control", "no-store");
    MHD_add_response_header(response, "Access-Control-Allow-Origin", page_origin_.c_str());
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
  }

  SchemeHandler handler_;
  std::string secret_;
  std::string page_origin_;
  KeptReplies replies_;
  std::string host_;
  std::string base_url_;
  std::atomic<bool> ready_ = false;
  MHD_Daemon* daemon_ = nullptr;
};

}  // namespace

Result<std::unique_ptr<LoopbackServer>> start_microhttpd_loopback_server(SchemeHandler handler,
                                                                         std::string page_origin) {
  auto secret = random_secret();
  if (!secret) return fail(secret.error());
  auto server = std::make_unique<MicrohttpdLoopbackServer>(std::move(handler), std::move(*secret),
                                                           std::move(page_origin));
  if (auto started = server->start(); !started) return fail(started.error());
  return server;
}

}  // namespace tessary::platform
