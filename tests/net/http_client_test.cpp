/*
 * Exercises HttpClient against LocalServer, a real httplib server on a loopback address that runs
 * on its own thread for as long as the object lives. The /echo route sends back every request
 * header as a lower-cased "name: value" line, and echoed parses that text into a multimap, so
 * tests can count and read the headers the client actually sent. HttpClientTest gives each test a
 * fresh server and client; its cases cover default headers, header validation, the per-client
 * cookie store, redirect limits, streaming callbacks, body caps, timeouts, credential stripping on
 * redirects and use from many threads. HttpClientOptionsTest builds clients with connect_to,
 * ca_file and timeout_ceiling.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/site_server.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

// A real HTTP server on a loopback address, serving on its own thread.
class LocalServer {
 public:
  // All routes are registered before the port is bound and the listening thread starts, so no
  // request can reach a server with missing handlers; the host parameter lets a second instance
  // listen on another loopback address.
  explicit LocalServer(const std::string& host = "127.0.0.1") : host_(host) {
    // Every request header, one "name: value" line each, names in lower case.
    server_.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      std::string out;
      for (const auto& [name, value] : req.headers) {
        std::string lower = name;
        // The char is cast to unsigned char first because std::tolower is undefined for negative
        // values other than EOF, which bytes above 0x7F would give on platforms with signed char.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out += lower + ": " + value + "\n";
      }
      res.set_content(out, "text/plain");
    });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // An absent Content-Type gives an empty string here, so a POST without one echoes "POST",
      // two spaces and the body.
      res.set_content(req.method + " " + req.get_header_value("Content-Type") + " " + req.body,
                      "text/plain");
    });
    server_.Get("/set-cookie", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "session=abc; Path=/");
      res.set_content("set", "text/plain");
    });
    server_.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // A countdown: /redirect/3 goes to /2, /1 and then /0, which answers "done", so /redirect/N
      // costs exactly N redirects.
      const int left = std::stoi(req.matches[1]);
      if (left == 0) {
        res.set_content("done", "text/plain");
      } else {
        res.set_redirect("/redirect/" + std::to_string(left - 1), 302);
      }
    });
    // Redirects to the address in the query parameter "to".
    server_.Get("/jump", [](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect(req.get_param_value("to"), 302);
    });
    // A body that arrives slowly: a chunk every 200 ms for up to 3 s.
    server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        // offset is the number of bytes already sent, one per call, so the body ends after 15
        // bytes, about 3 s at 200 ms apiece; a failed write means the client has gone and also
        // ends it.
        if (offset >= 15 || !sink.write("x", 1)) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(200ms);
        return true;
      });
    });
    // A body without end, sent in chunks of 64 KiB until the client goes away.
    server_.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        static const std::string piece(64 * 1024, 'x');
        // The result of write is returned, so once the client disconnects the provider reports
        // false and httplib stops calling it.
        return sink.write(piece.data(), piece.size());
      });
    });
    // A body of the given length, announced by its Content-Length.
    server_.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // The digits captured from the path give the length, so /sized/1048576 sends exactly 1 MiB
      // with a matching Content-Length.
      res.set_content(std::string(std::stoul(req.matches[1]), 'y'), "text/plain");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("nothing here", "text/plain");
    });
    // bind_to_any_port lets the system choose a free port and returns -1 on failure; in that case
    // no thread is started and bound() reports false, which lets a test skip an address that
    // cannot be bound.
    port_ = server_.bind_to_any_port(host_);
    if (port_ > 0) {
      // The constructor then waits until the server reports that it is running, so the first
      // request of a test cannot race the listener's start.
      thread_ = std::thread([this] { server_.listen_after_bind(); });
      while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
  }
  ~LocalServer() {
    // stop() must come first: it makes listen_after_bind return, and only then can join finish.
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  bool bound() const { return port_ > 0; }
  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://" + host_ + ":" + std::to_string(port_) + path;
  }

 private:
  std::string host_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
};

// Lines without ": " are skipped. A last line with no newline is still read, because find returns
// npos, substr takes the rest, and start jumps to the end. A multimap keeps duplicates, so count()
// can show a header that was sent twice.
std::multimap<std::string, std::string> echoed(const std::string& body) {
  std::multimap<std::string, std::string> out;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    std::string line = body.substr(start, end - start);
    auto colon = line.find(": ");
    if (colon != std::string::npos) out.emplace(line.substr(0, colon), line.substr(colon + 2));
    start = end == std::string::npos ? body.size() : end + 1;
  }
  return out;
}

// Members are destroyed in reverse order, so client goes before server and its kept-alive
// connections close before the server stops; value() assumes that creating a client succeeds.
struct HttpClientTest : ::testing::Test {
  LocalServer server;
  std::shared_ptr<HttpClient> client = HttpClient::create().value();

  Result<HttpResponse> get(const std::string& url, HttpHeaders headers = {}) {
    HttpRequest req;
    req.url = url;
    req.headers = std::move(headers);
    return client->send(req);
  }
};

// Giving "user-agent" in lower case replaces the default instead of adding a second header, which
// shows that header names are matched without regard to case.
TEST_F(HttpClientTest, DefaultHeadersAndTheirReplacement) {
  auto r = get(server.url("/echo"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 200);
  auto headers = echoed(r->body);
  EXPECT_EQ(headers.count("user-agent"), 1u);
  EXPECT_EQ(headers.find("user-agent")->second,
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like "
            "Gecko) Version/18.0 Safari/605.1.15");
  // The length of the constant is pinned as well, so a change to kUserAgent shows up here as well
  // as in the echoed header.
  EXPECT_EQ(HttpClient::kUserAgent.size(), 117u);
  EXPECT_EQ(headers.find("accept")->second, "*/*");
  EXPECT_EQ(headers.find("accept-language")->second, "zh-CN,zh;q=0.9,en;q=0.8");
  EXPECT_EQ(headers.count("cookie"), 0u);

  r = get(server.url("/echo"), {{"user-agent", "Mine/1.0"}});
  ASSERT_TRUE(r) << r.error();
  headers = echoed(r->body);
  EXPECT_EQ(headers.count("user-agent"), 1u);
  EXPECT_EQ(headers.find("user-agent")->second, "Mine/1.0");
}

// CR, LF or NUL in a value, a space in a header name, and CRLF in the method must each make send
// fail instead of shaping the request line or headers.
TEST_F(HttpClientTest, HeaderValuesWithLineBreaksAreRefused) {
  for (const std::string& value :
       {std::string("a\r\nX-Injected: 1"), std::string("a\nb"), std::string("a\0b", 3)}) {
    auto r = get(server.url("/echo"), {{"Cookie", value}});
    EXPECT_FALSE(r) << "value " << value;
  }
  EXPECT_FALSE(get(server.url("/echo"), {{"Bad Name", "x"}}));
  HttpRequest req;
  req.method = "GET /x HTTP/1.1\r\n";
  req.url = server.url("/echo");
  EXPECT_FALSE(client->send(req));
}

// The echoed cookie is "session=abc" without "Path=/", so only the name and value of Set-Cookie
// are sent back.
TEST_F(HttpClientTest, CookiesAreKeptAcrossRequestsOfOneClient) {
  ASSERT_TRUE(get(server.url("/set-cookie")));
  auto r = get(server.url("/echo"));
  ASSERT_TRUE(r) << r.error();
  auto headers = echoed(r->body);
  ASSERT_EQ(headers.count("cookie"), 1u);
  EXPECT_EQ(headers.find("cookie")->second, "session=abc");

  // Another client has a store of its own.
  auto other = HttpClient::create().value();
  HttpRequest req;
  req.url = server.url("/echo");
  auto fresh = other->send(req);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(echoed(fresh->body).count("cookie"), 0u);
}

// Ten redirects are allowed and final_url names the last hop; /redirect/11 needs one more, and the
// error text must mention redirects.
TEST_F(HttpClientTest, TenRedirectsAreFollowedAndTheEleventhFails) {
  auto r = get(server.url("/redirect/10"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "done");
  EXPECT_EQ(r->final_url, server.url("/redirect/0"));

  auto too_many = get(server.url("/redirect/11"));
  ASSERT_FALSE(too_many);
  EXPECT_NE(too_many.error().find("redirects"), std::string::npos) << too_many.error();
}

// Across /redirect/3, on_head fires once, for the final 200, and never for the 302s. With a
// body_sink the data goes to the sink and r->body stays empty. A sink that returns false, or an
// on_head that returns false, ends the transfer as a failure.
TEST_F(HttpClientTest, HeadAndBodyOfTheFinalAnswerOnly) {
  std::vector<long> heads;
  std::string streamed;
  HttpRequest req;
  req.url = server.url("/redirect/3");
  req.on_head = [&](const HttpResponse& head) {
    heads.push_back(head.status);
    EXPECT_EQ(head.final_url, server.url("/redirect/0"));
    EXPECT_EQ(head.header("content-type"), "text/plain");
    return true;
  };
  req.body_sink = [&](std::string_view chunk) {
    streamed += chunk;
    return true;
  };
  auto r = client->send(req);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(heads, std::vector<long>{200});
  EXPECT_EQ(streamed, "done");
  EXPECT_EQ(r->body, "");

  req.url = server.url("/slow");
  req.on_head = nullptr;
  req.body_sink = [](std::string_view) { return false; };
  EXPECT_FALSE(client->send(req));

  // Refused at its head, an answer's body is never read.
  req.url = server.url("/slow");
  req.on_head = [](const HttpResponse&) { return false; };
  req.body_sink = [](std::string_view) -> bool {
    ADD_FAILURE() << "body after a refused head";
    return true;
  };
  EXPECT_FALSE(client->send(req));
}

TEST_F(HttpClientTest, ABodyPastTheRequestsCapEndsTheTransfer) {
  // 1 << 20 is 1048576, the number quoted in the expected error text below.
  constexpr std::uint64_t kCap = 1 << 20;
  struct Case {
    std::string path;
    bool sink;
    bool passes;
  };
  const Case cases[] = {
      {"/endless", false, false},        // counted as it arrives, kept in the answer
      {"/endless", true, false},         // counted as it arrives, handed to a sink
      {"/sized/10485760", true, false},  // announced by its Content-Length
      {"/sized/1048576", false, true},   // exactly the cap
      {"/redirect/3", false, true},      // the bodies of redirects do not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpRequest req;
    req.url = server.url(c.path);
    req.max_body_bytes = kCap;
    // handed_on must stay at or under the cap in every case, so the client stops before it passes
    // on the chunk that would cross it.
    std::uint64_t handed_on = 0;
    if (c.sink) {
      req.body_sink = [&](std::string_view chunk) {
        handed_on += chunk.size();
        return true;
      };
    }
    // send_detailed returns a structured failure with a kind and a text, where send gives only a
    // string.
    auto r = client->send_detailed(req);
    EXPECT_LE(handed_on, kCap);
    // /sized/1048576 passes, so the cap is inclusive; /redirect/3 passes because only the final
    // answer's body is counted.
    if (c.passes) {
      ASSERT_TRUE(r) << r.error().text;
      EXPECT_LE(r->body.size(), kCap);
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, HttpFailureKind::BodyTooLarge) << r.error().text;
    EXPECT_EQ(r.error().text, "the answer's body is longer than 1048576 bytes");
  }
}

// A 404 arrives as a successful result carrying the status and body; only transfer problems make
// send fail.
TEST_F(HttpClientTest, ErrorStatusesAreAnswersNotFailures) {
  auto r = get(server.url("/missing"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "nothing here");
}

TEST_F(HttpClientTest, PostSendsItsBodyWithoutAFormContentType) {
  HttpRequest req;
  req.method = "POST";
  req.url = server.url("/echo");
  // A 5000-byte body is sent with no Content-Type, which the handler shows as the empty field
  // between two spaces.
  req.body = std::string(5000, 'b');
  auto r = client->send(req);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->body, "POST  " + req.body);
  req.headers = {{"Content-Type", "application/json"}};
  req.body = "{}";
  r = client->send(req);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->body, "POST application/json {}");
}

// The 300 ms limit covers the whole exchange: /slow sends its head at once but needs about 3 s for
// its body. The on_head lambda returns the value of the assignment, true, so the transfer
// continues until the timeout.
TEST_F(HttpClientTest, TheTotalTimeOutCoversASlowBody) {
  HttpRequest req;
  req.url = server.url("/slow");
  req.timeout = 300ms;
  bool head = false;
  req.on_head = [&](const HttpResponse&) { return head = true; };
  auto r = client->send(req);
  ASSERT_FALSE(r);
  EXPECT_TRUE(head) << "the head came in time; the body did not";
  EXPECT_NE(r.error().find("timed out"), std::string::npos) << r.error();
}

TEST_F(HttpClientTest, FailuresCarryTheTransferError) {
  // Nothing is expected to listen on port 1 of the loopback address, so the connection is refused
  // and the error text must not be empty.
  auto refused = get("http://127.0.0.1:1/");
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
  EXPECT_FALSE(get("file:///etc/passwd")) << "only http and https";
  // The redirect target comes from the query, so this checks that a redirect cannot lead the
  // client to a non-HTTP scheme.
  EXPECT_FALSE(get(server.url("/jump?to=file:///etc/passwd"))) << "no redirect to a file";
}

// Cookie and Authorization given by the caller must follow a redirect on the same host and port
// but be dropped when the port or the address changes, while the other headers such as User-Agent
// still go.
TEST_F(HttpClientTest, CookieAndAuthorizationStayWithTheFirstHostAndPort) {
  const HttpHeaders secrets = {{"Cookie", "token=secret"}, {"Authorization", "Bearer secret"}};
  LocalServer other_port;
  LocalServer other_host("127.0.0.2");
  // Declared after the servers so that its kept-alive connections close before they stop.
  auto client = HttpClient::create().value();
  // This local get shadows the fixture's helper so that the requests go through the client
  // declared just above.
  const auto get = [&](const std::string& url, const HttpHeaders& headers) {
    HttpRequest req;
    req.url = url;
    req.headers = headers;
    return client->send(req);
  };

  // A redirect on the same host and port keeps them.
  auto same = get(server.url("/jump?to=/echo"), secrets);
  ASSERT_TRUE(same) << same.error();
  auto headers = echoed(same->body);
  EXPECT_EQ(headers.count("cookie"), 1u);
  EXPECT_EQ(headers.count("authorization"), 1u);

  // Another port on the same address.
  ASSERT_TRUE(other_port.bound());
  // The "to" parameter holds an absolute URL on the other server, so the single 302 crosses to
  // another port.
  auto moved = get(server.url("/jump?to=" + other_port.url("/echo")), secrets);
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->final_url, other_port.url("/echo"));
  headers = echoed(moved->body);
  EXPECT_EQ(headers.count("cookie"), 0u) << moved->body;
  EXPECT_EQ(headers.count("authorization"), 0u) << moved->body;
  EXPECT_EQ(headers.count("user-agent"), 1u);

  // Another loopback address.
  if (!other_host.bound()) GTEST_SKIP() << "127.0.0.2 cannot be bound here";
  moved = get(server.url("/jump?to=" + other_host.url("/echo")), secrets);
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->final_url, other_host.url("/echo"));
  headers = echoed(moved->body);
  EXPECT_EQ(headers.count("cookie"), 0u) << moved->body;
  EXPECT_EQ(headers.count("authorization"), 0u) << moved->body;
}

// 8 threads each send 25 requests to one client, 200 in all, alternating by (i + t) parity between
// a two-hop redirect and /echo. The echo must carry the cookie set beforehand, so the store is
// shared across threads, and every request must succeed for good to reach 200.
TEST_F(HttpClientTest, ManyThreadsShareOneClient) {
  ASSERT_TRUE(get(server.url("/set-cookie")));
  constexpr int kThreads = 8, kRequests = 25;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRequests; ++i) {
        HttpRequest req;
        req.url = (i + t) % 2 ? server.url("/redirect/2") : server.url("/echo");
        auto r = client->send(req);
        if (!r || r->status != 200) continue;
        const auto headers = echoed(r->body);
        const auto cookie = headers.find("cookie");
        if ((i + t) % 2 ? r->body == "done"
                        : cookie != headers.end() && cookie->second == "session=abc") {
          ++good;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good.load(), kThreads * kRequests);
}

// The options only tests set.
struct HttpClientOptionsTest : ::testing::Test {
  LocalServer server;

  // An empty timeout leaves the request to the client's default.
  static Result<HttpResponse> get(HttpClient& client, const std::string& url,
                                  std::optional<std::chrono::milliseconds> timeout = {}) {
    HttpRequest req;
    req.url = url;
    req.timeout = timeout;
    return client.send(req);
  }
};

// connect_to maps only example.com on port 80 to the loopback server. The URL, final_url and Host
// header keep the name, and every other host, port or scheme fails with a connection error, even
// the server's own address.
TEST_F(HttpClientOptionsTest, ConnectToSendsNamedHostsHereAndNoOtherAnywhere) {
  ASSERT_TRUE(server.bound());
  HttpClientOptions options;
  options.connect_to = {"example.com:80:127.0.0.1:" + std::to_string(server.port())};
  auto client = HttpClient::create(options).value();

  auto mapped = get(*client, "http://example.com/echo");
  ASSERT_TRUE(mapped) << mapped.error();
  EXPECT_EQ(mapped->status, 200);
  EXPECT_EQ(mapped->final_url, "http://example.com/echo");
  EXPECT_EQ(echoed(mapped->body).find("host")->second, "example.com");

  // Another host, another port of the named host, and even the server's own address: none is
  // named, so each goes to the closed catch-all port.
  for (const std::string& url :
       {std::string("http://example.org/echo"), std::string("http://example.com:81/echo"),
        std::string("https://example.com/echo"), server.url("/echo")}) {
    auto r = get(*client, url);
    ASSERT_FALSE(r) << url;
    EXPECT_NE(r.error().find("connect"), std::string::npos) << url << ": " << r.error();
  }
}

// The site's HTTPS certificate is refused with an error that mentions the certificate until its CA
// file is given in the options.
TEST_F(HttpClientOptionsTest, TheCaFileIsTrusted) {
  SiteServer site;
  site.get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secure", "text/plain");
  });
  HttpClientOptions options;
  options.connect_to = {"secure.test:443:127.0.0.1:" + std::to_string(site.https_port())};
  auto untrusting = HttpClient::create(options).value();
  auto refused = get(*untrusting, "https://secure.test/");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("certificate"), std::string::npos) << refused.error();

  options.ca_file = site.ca_file();
  auto trusting = HttpClient::create(options).value();
  auto r = get(*trusting, "https://secure.test/");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->body, "secure");
}

// timeout_ceiling of 300 ms wins over the request's 60 s, so /slow still times out.
TEST_F(HttpClientOptionsTest, TheCeilingCapsALongerTimeOut) {
  auto client = HttpClient::create({.timeout_ceiling = 300ms}).value();
  auto r = get(*client, server.url("/slow"), 60s);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("timed out"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace tessary
