/*
 * Runs an HTTP and an HTTPS test server on loopback, each listening on its own thread with a pool
 * of workers. Each request is recorded first and then sent to the first registered route whose
 * method and regex match its path, or answered with 404. Gates hold handlers until a test releases
 * them. On stop, every gate the server handed out is released before the servers stop and their
 * threads are joined. client() builds an HttpClient that sends ports 80 and 443 to the two servers
 * and trusts the test CA.
 */
#include "support/site_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <regex>
#include <stdexcept>
#include <thread>

#include "support/test_ca.h"

namespace tessary {
namespace {

// Enough workers for a test's held requests plus the connections clients keep alive.
constexpr std::size_t kWorkers = 32;

// Lowers ASCII letters only and leaves other bytes as they are, so host and header names compare
// without regard to case.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// For example, "site.test:8080" gives "site.test" and "[::1]:80" gives "[::1]"; a bracket that is
// never closed keeps the whole text.
std::string host_without_port(const std::string& host) {
  if (host.starts_with('[')) {  // an IPv6 literal
    const auto end = host.find(']');
    return end == std::string::npos ? host : host.substr(0, end + 1);
  }
  return host.substr(0, host.find(':'));
}

// Shuts down the connections a listener accepted: their local address is the listener's. Without
// this its workers would wait out the keep-alive time of idle ones before the server could stop.
void end_connections(int port) {
  std::error_code error;
  // With the error_code overload, a folder that cannot be read yields no entries instead of
  // throwing.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    int fd = -1;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc{}) continue;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // Names that are not sockets fail getsockname, and only IPv4 loopback on the given port
    // matches, which is where both servers bind.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        address.sin_family == AF_INET && address.sin_addr.s_addr == htonl(INADDR_LOOPBACK) &&
        ntohs(address.sin_port) == port) {
      ::shutdown(fd, SHUT_RDWR);
    }
  }
}

struct Route {
  std::string method;
  std::regex pattern;
  SiteServer::Handler handler;
};

}  // namespace

// A waiter counts itself in flight and raises the peak before it blocks, and it notifies so
// wait_for_in_flight can wake. For example, three held requests give in_flight 3 and peak 3; after
// release, in_flight drops back to 0 while peak stays 3. released_ is never reset, so later waits
// return at once.
void Gate::wait() {
  std::unique_lock lock(mutex_);
  peak_ = std::max(peak_, ++in_flight_);
  changed_.notify_all();
  changed_.wait(lock, [&] { return released_; });
  --in_flight_;
  changed_.notify_all();
}

void Gate::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

// Returns true once at least count requests are held, and false if the limit passes first.
bool Gate::wait_for_in_flight(int count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return in_flight_ >= count; });
}

int Gate::in_flight() const {
  std::lock_guard lock(mutex_);
  return in_flight_;
}

int Gate::peak() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

std::optional<std::string> RecordedRequest::header(std::string_view lower_name) const {
  const auto it = headers.lower_bound(std::string(lower_name));
  // Stored names are lowered in record, so the caller must pass a lowercase name.
  if (it == headers.end() || it->first != lower_name) return std::nullopt;
  return it->second;
}

struct SiteServer::Impl {
  httplib::Server http;
  httplib::SSLServer https{[](SSL_CTX& ctx) { return TestCa::instance().configure(ctx); }};
  int http_port = -1;
  int https_port = -1;
  std::thread http_thread, https_thread;

  mutable std::mutex mutex;  // guards what follows
  std::vector<Route> routes;
  std::vector<RecordedRequest> recorded;
  std::vector<std::shared_ptr<Gate>> gates;

  void record(const std::string& scheme, const httplib::Request& req) {
    RecordedRequest r;
    r.scheme = scheme;
    r.host = lower(host_without_port(req.get_header_value("Host")));
    r.target = req.target;
    // For example, the target "/a?b=1" is kept whole while the path becomes "/a".
    r.path = req.target.substr(0, req.target.find('?'));
    r.method = req.method;
    for (const auto& [name, value] : req.headers) r.headers.emplace(lower(name), value);
    std::lock_guard lock(mutex);
    recorded.push_back(std::move(r));
  }

  void route(const httplib::Request& req, httplib::Response& res) {
    // A HEAD request is looked up among the GET routes.
    const std::string method = req.method == "HEAD" ? "GET" : req.method;
    Handler handler;
    {
      std::lock_guard lock(mutex);
      // The first matching route wins, so routes registered earlier take precedence over later
      // ones.
      for (const auto& r : routes) {
        // httplib's own routes fill `matches` the same way; the request is its own object.
        auto& matches = const_cast<httplib::Request&>(req).matches;
        if (r.method == method && std::regex_match(req.path, matches, r.pattern)) {
          // The handler is copied under the lock and called after it is released, so a held
          // handler blocks neither recording nor new routes.
          handler = r.handler;
          break;
        }
      }
    }
    if (!handler) {
      res.status = 404;
      return;
    }
    handler(req, res);
  }

  void start(httplib::Server& server, const std::string& scheme, int& port, std::thread& thread) {
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server.set_tcp_nodelay(true);
    // Records every request, including ones that end in 404, and returns Unhandled so routing goes
    // on.
    server.set_pre_routing_handler([this, scheme](const httplib::Request& req, httplib::Response&) {
      record(scheme, req);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
      route(req, res);
    };
    // httplib's catch-all routes hand every request to the server's own table, so routes added
    // after start take effect.
    server.Get(".*", dispatch);
    server.Post(".*", dispatch);
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("cannot bind the " + scheme + " test server");
    // The loop makes start return only once the server is running.
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      // Releasing the gates first lets workers blocked in Gate::wait return, so the joins below
      // can finish.
      for (const auto& gate : gates) gate->release();
    }
    http.stop();
    https.stop();
    // This is also called from a failed constructor, where a port may still be -1 and a thread not
    // yet started; the checks skip those.
    if (http_port > 0) end_connections(http_port);
    if (https_port > 0) end_connections(https_port);
    if (http_thread.joinable()) http_thread.join();
    if (https_thread.joinable()) https_thread.join();
  }
};

SiteServer::SiteServer() : impl_(std::make_unique<Impl>()) {
  if (!impl_->https.is_valid()) throw std::runtime_error("cannot set up TLS for the test server");
  try {
    impl_->start(impl_->http, "http", impl_->http_port, impl_->http_thread);
    impl_->start(impl_->https, "https", impl_->https_port, impl_->https_thread);
  } catch (...) {
    impl_->stop();
    throw;
  }
}

SiteServer::~SiteServer() {
  impl_->stop();
}

void SiteServer::get(const std::string& path_pattern, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.push_back({"GET", std::regex(path_pattern), std::move(handler)});
}

void SiteServer::post(const std::string& path_pattern, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.push_back({"POST", std::regex(path_pattern), std::move(handler)});
}

std::vector<RecordedRequest> SiteServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

// Stored hosts are lowered and have no port, so the host to match must be given without a port.
std::vector<RecordedRequest> SiteServer::requests_for(std::string_view host) const {
  const std::string wanted = lower(host);
  std::vector<RecordedRequest> out;
  std::lock_guard lock(impl_->mutex);
  for (const auto& r : impl_->recorded) {
    if (r.host == wanted) out.push_back(r);
  }
  return out;
}

int SiteServer::http_port() const {
  return impl_->http_port;
}
int SiteServer::https_port() const {
  return impl_->https_port;
}
const std::filesystem::path& SiteServer::ca_file() const {
  return TestCa::instance().ca_file();
}

std::shared_ptr<HttpClient> SiteServer::client(std::chrono::milliseconds timeout_ceiling) const {
  const std::string http = std::to_string(impl_->http_port);
  const std::string https = std::to_string(impl_->https_port);
  HttpClientOptions options;
  // Each entry maps a host and port to a loopback address and port; with the host left empty, port
  // 80 or 443 of any host leads to the two servers.
  options.connect_to = {
      ":80:127.0.0.1:" + http,
      ":443:127.0.0.1:" + https,
      "127.0.0.1:" + http + ":127.0.0.1:" + http,
      "127.0.0.1:" + https + ":127.0.0.1:" + https,
  };
  options.ca_file = ca_file();
  options.timeout_ceiling = timeout_ceiling;
  auto client = HttpClient::create(std::move(options));
  if (!client) throw std::runtime_error("cannot create the test client: " + client.error());
  return *client;
}

// The gate is kept in the server's list so that stop releases it.
std::shared_ptr<Gate> SiteServer::gate() {
  auto gate = std::make_shared<Gate>();
  std::lock_guard lock(impl_->mutex);
  impl_->gates.push_back(gate);
  return gate;
}

// With no handler to follow, a released request gets a plain 200.
SiteServer::Handler hold(std::shared_ptr<Gate> gate, SiteServer::Handler then) {
  return [gate = std::move(gate), then = std::move(then)](const httplib::Request& req,
                                                          httplib::Response& res) {
    gate->wait();
    if (then) {
      then(req, res);
    } else {
      res.status = 200;
    }
  };
}

}  // namespace tessary
