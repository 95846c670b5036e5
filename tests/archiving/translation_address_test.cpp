// Where the AI key may go over plain http, decided by the address a name resolves to. The checks
// run in a network and mount namespace of their own: loopback holds a public-looking (TEST-NET)
// and a private address beside 127.0.0.1, and a hosts file of the test's own maps names to them,
// so nothing leaves the machine and no resolver outside is asked.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/secrets.h"
#include "archiving/translation.h"
#include "net/http_client.h"
#include "platform/fake/fake_app.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

// Set only for the copy of this binary that runs inside the namespace: the inner test mounts over
// /etc/hosts, which it must never do anywhere else.
constexpr const char* kInNamespace = "TESSARY_TRANSLATION_NAMESPACE";
constexpr const char* kPublic = "203.0.113.7";
constexpr const char* kPrivate = "192.168.77.7";
constexpr const char* kLoopback = "127.0.0.1";
constexpr std::string_view kNeedsHttps =
    "API 地址需要使用 HTTPS；本机或私有 IP 的局域网服务可使用 HTTP";

TEST(TranslationAddress, KeyGoesOnlyToLocalAddresses) {
  const bool root = getuid() == 0;
  const std::string flags = root ? "--net --mount" : "--net --mount --map-root-user";
  if (std::system(("unshare " + flags + " true 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "cannot make network and mount namespaces here";
  }
  char self[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  const std::string command = std::string("env ") + kInNamespace + "=1 timeout 120 unshare " +
                              flags + " -- '" + std::string(self, length) +
                              "' --gtest_also_run_disabled_tests "
                              "--gtest_filter=TranslationAddressInNamespace.*";
  EXPECT_EQ(std::system(command.c_str()), 0) << "the checks inside the namespace failed (above)";
}

// One server per address, all on one port, each keeping the Authorization headers it received.
class Servers {
 public:
  Servers() {
    port_ = servers_[kLoopback].bind_to_any_port(kLoopback);
    for (const char* address : {kPublic, kPrivate}) servers_[address].bind_to_port(address, port_);
    for (auto& [address, server] : servers_) {
      const std::string name = address;
      server.Post("/v1/chat/completions", [this, name](const httplib::Request& req,
                                                       httplib::Response& res) {
        std::lock_guard lock(mutex_);
        keys_[name].push_back(req.get_header_value("Authorization"));
        res.set_content(R"({"choices":[{"message":{"content":"Hello"}}]})", "application/json");
      });
      // A local endpoint that sends the request on to the public host.
      server.Post("/jump/v1/chat/completions",
                  [this](const httplib::Request&, httplib::Response& res) {
                    res.status = 307;
                    res.set_header("Location", "http://public-box:" + std::to_string(port_) +
                                                   "/v1/chat/completions");
                  });
      threads_.emplace_back([&server] { server.listen_after_bind(); });
    }
  }
  ~Servers() {
    for (auto& [address, server] : servers_) server.stop();
    for (auto& thread : threads_) thread.join();
  }
  int port() const { return port_; }
  std::map<std::string, std::vector<std::string>> keys() {
    std::lock_guard lock(mutex_);
    return keys_;
  }

 private:
  std::map<std::string, httplib::Server> servers_;
  std::vector<std::thread> threads_;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> keys_;
};

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

TEST(TranslationAddressInNamespace, DISABLED_KeyFollowsTheResolvedAddress) {
  ASSERT_NE(std::getenv(kInNamespace), nullptr) << "runs only inside its namespace";
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  run(std::string("ip link set lo up && ip addr add ") + kPublic + "/32 dev lo && ip addr add " +
      kPrivate + "/32 dev lo");
  TempDir dir{"tessary-translation-names"};
  {
    std::ofstream hosts(dir / "hosts");
    hosts << "127.0.0.1 localhost loop-box\n"
          << kPublic << " public-box public-box.local mixed-box\n"
          << kPrivate << " lan-box lan-box.local mixed-box\n";
    std::ofstream resolv(dir / "resolv.conf");
    resolv << "nameserver 127.0.0.1\n";
  }
  ASSERT_EQ(mount((dir / "hosts").c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr), 0);
  if (std::filesystem::exists("/etc/resolv.conf")) {
    ASSERT_EQ(mount((dir / "resolv.conf").c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr),
              0);
  }

  Servers servers;
  auto client = HttpClient::create();
  ASSERT_TRUE(client);
  platform::FakeApp app;
  ASSERT_TRUE(write_secret(app.credentials(), "ai-key", "sk-local"));
  const std::string port = std::to_string(servers.port());
  struct Case {
    std::string host;
    std::string path;
    std::string reply;    // the translation, or "error: ..."
    std::string reached;  // the address that got the key, or empty
  };
  const std::string refused = "error: " + std::string(kNeedsHttps);
  const Case cases[] = {
      {"public-box", "/v1", refused, ""},
      {"public-box.local", "/v1", refused, ""},
      {"loop-box", "/v1", "Hello", kLoopback},
      {"localhost", "/v1", "Hello", kLoopback},
      {"lan-box", "/v1", "Hello", kPrivate},
      {"lan-box.local", "/v1", "Hello", kPrivate},
      // Public first, private second: only the private address is used.
      {"mixed-box", "/v1", "Hello", kPrivate},
      // The redirect comes back as the answer; nothing goes on to the public host.
      {"lan-box.local", "/jump/v1", "error: API 返回 HTTP 307：null", ""},
  };
  for (const Case& c : cases) {
    auto before = servers.keys();
    const std::string endpoint = "http://" + c.host + ":" + port + c.path;
    auto reply = translate(**client, app.credentials(), {endpoint, "m"}, "你好", "en");
    EXPECT_EQ(reply ? *reply : "error: " + reply.error(), c.reply) << endpoint;
    auto after = servers.keys();
    for (const char* address : {kLoopback, kPrivate, kPublic}) {
      const auto got = after[address].size() - before[address].size();
      EXPECT_EQ(got, address == c.reached ? 1u : 0u) << endpoint << " at " << address;
      if (got) {
        EXPECT_EQ(after[address].back(), "Bearer sk-local");
      }
    }
  }
}

}  // namespace
}  // namespace tessary
