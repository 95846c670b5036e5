/*
 * Runs HttpClient against a loopback httplib server that lives on its own thread for the life of
 * an EchoServer. One test checks that a client with redirects, cookies and browser headers turned
 * off hands back a 301 and sends no cookie, user-agent or accept-language. Others check that a
 * request body streams from an open file from its current position, and that a refused connection
 * is told apart from other failures.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <thread>

#include "net/http_client.h"
#include "support/temp_dir.h"
#include "support/webdav_servers.h"

namespace tessary {
namespace {

// A loopback server that echoes headers and bodies, sets a cookie and redirects.
class EchoServer {
 public:
  EchoServer() {
    // Header names are lower-cased so the checks do not depend on how the client spells them.
    server_.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
      std::string out;
      for (const auto& [name, value] : req.headers) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out += lower + ": " + value + "\n";
      }
      res.set_content(out, "text/plain");
    });
    server_.Get("/cookie", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "session=abc; Path=/");
      res.set_content("set", "text/plain");
    });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/headers", 301);
      res.set_content("moved body", "text/plain");
    });
    server_.Put("/upload", [](const httplib::Request& req, httplib::Response& res) {
      // Echoes the Content-Length the client sent before the body, so a test sees the declared
      // size and the bytes together.
      res.set_content(req.get_header_value("Content-Length") + " " + req.body, "text/plain");
    });
    // Binds a free port first, then listens on a thread. The constructor waits until the server is
    // running so no request races its start.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~EchoServer() {
    // stop ends listen_after_bind, so the join that follows can return.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Turns off redirects, cookies and browser headers; create's result is taken as a success.
std::shared_ptr<HttpClient> plain_client() {
  HttpClientOptions options;
  options.follow_redirects = false;
  options.cookies = false;
  options.browser_headers = false;
  return *HttpClient::create(options);
}

TEST(HttpClientOptions, PlainClientHandsBackRedirectsAndSendsNoBrowserState) {
  EchoServer server;
  auto client = plain_client();
  auto moved = client->send({.url = server.url("/moved")});
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->status, 301);
  EXPECT_EQ(moved->body, "moved body");
  EXPECT_EQ(moved->header("Location"), "/headers");

  // The cookie set here would come back on the next request if the client kept cookies.
  ASSERT_TRUE(client->send({.url = server.url("/cookie")}));
  auto headers = client->send({.url = server.url("/headers")});
  ASSERT_TRUE(headers);
  EXPECT_NE(headers->body.find("accept: */*\n"), std::string::npos) << headers->body;
  EXPECT_EQ(headers->body.find("cookie:"), std::string::npos) << headers->body;
  EXPECT_EQ(headers->body.find("user-agent:"), std::string::npos) << headers->body;
  EXPECT_EQ(headers->body.find("accept-language:"), std::string::npos) << headers->body;

  // The shared client's behaviour stays as it was.
  auto shared = *HttpClient::create();
  auto followed = shared->send({.url = server.url("/moved")});
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->status, 200);
  EXPECT_NE(followed->body.find("user-agent:"), std::string::npos);
}

TEST(HttpClientOptions, StreamsABodyFromAnOpenFile) {
  EchoServer server;
  TempDir dir;
  const auto path = dir / "body";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  // Writes 15 bytes and seeks past the 5-byte "skip|". The 10 bytes left, "file bytes", arrive
  // only if the client reads from the file's current position.
  std::fputs("skip|file bytes", out);
  std::fclose(out);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::fseek(file, 5, SEEK_SET);
  HttpRequest request{.method = "PUT", .url = server.url("/upload")};
  request.body_file = file;
  request.body_file_size = 10;
  auto reply = plain_client()->send(request);
  // The test, not the client, closes the file after the send.
  std::fclose(file);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->body, "10 file bytes");
}

TEST(HttpClientOptions, TellsARefusedConnectionFromOtherFailures) {
  auto client = plain_client();
  const RefusingPort port;
  const std::string closed = "http://127.0.0.1:" + std::to_string(port.port()) + "/";
  // send_detailed gives a failure kind. A method containing a space fails as Other rather than as
  // a refused connection, and plain send reports the refusal as text.
  auto refused = client->send_detailed({.url = closed});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, HttpFailureKind::CouldNotConnect);
  auto invalid = client->send_detailed({.method = "BAD METHOD", .url = closed});
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().kind, HttpFailureKind::Other);
  EXPECT_TRUE(client->send({.url = closed}).error().starts_with("Failed to connect"));
}

}  // namespace
}  // namespace tessary
