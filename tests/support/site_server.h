#pragma once
// A web site on 127.0.0.1 for tests: one plain HTTP and one HTTPS listener (cpp-httplib) that
// serve the same routes and record every request, and an HTTP client on which any host reaches
// them. Files that write handlers include <httplib.h> themselves.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_client.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace tessary {

struct RecordedRequest {
  std::string scheme;  // "http" or "https"
  std::string host;    // the Host header without its port, in lower case
  std::string path;    // without the query, as sent
  std::string target;  // path and query as sent
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string method;

  // The value of the first header of that name, or none.
  std::optional<std::string> header(std::string_view lower_name) const;
};

// Holds requests in their handler until released, counting how many it holds at once. Use
// `SiteServer::gate()` for one, so that the server lets its requests go when it stops even if the
// test ended early, and `hold()` for a handler that waits on it.
class Gate {
 public:
  // Holds the calling handler until release(); passes at once after it. Counted as in flight
  // from the call to its return.
  void wait();
  // Lets every held request go, and every later one pass.
  void release();
  // Waits until at least `count` requests are in flight; false when they have not come within
  // the limit (a bound against hanging, not a measurement).
  bool wait_for_in_flight(int count,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  int in_flight() const;
  int peak() const;  // the most requests in flight at once so far

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool released_ = false;
  int in_flight_ = 0;
  int peak_ = 0;
};

class SiteServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Starts a plain HTTP listener and an HTTPS listener on ephemeral 127.0.0.1 ports; throws when
  // either cannot start.
  SiteServer();
  // Releases every gate made by gate(), then stops both listeners.
  ~SiteServer();
  SiteServer(const SiteServer&) = delete;
  SiteServer& operator=(const SiteServer&) = delete;

  // Routes GET (and HEAD) or POST requests whose path (percent-decoded) matches the regular
  // expression in full, on both listeners; the first route added that matches wins and its groups
  // are in `request.matches`. A request no route matches gets 404. Routes may be added at any time.
  void get(const std::string& path_pattern, Handler handler);
  void post(const std::string& path_pattern, Handler handler);

  // Every request so far on either listener, in order of arrival (the head read, before routing).
  std::vector<RecordedRequest> requests() const;
  // Those whose host is the given one (ASCII case ignored).
  std::vector<RecordedRequest> requests_for(std::string_view host) const;

  int http_port() const;
  int https_port() const;
  // The test CA's certificate (PEM); the HTTPS listener shows, for any host name a client asks
  // for, a certificate for that name signed by it.
  const std::filesystem::path& ca_file() const;

  // A client on which every host on port 80 reaches the plain listener and every host on port 443
  // the TLS one (127.0.0.1 with either listener's own port too), trusting the test CA; any other
  // host and port fails at once. No request's time-out exceeds the ceiling.
  std::shared_ptr<HttpClient> client(
      std::chrono::milliseconds timeout_ceiling = std::chrono::seconds(5)) const;

  // A new gate, released when the server stops.
  std::shared_ptr<Gate> gate();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A handler that waits on the gate, then answers with `then` (by default 200 with an empty body).
SiteServer::Handler hold(std::shared_ptr<Gate> gate, SiteServer::Handler then = {});

}  // namespace tessary
