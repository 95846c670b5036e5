/*
 * Runs the WebDAV connection test, address validation, MKCOL, PUT and GET against shared Apache
 * and rclone servers, against Python fixture servers with odd or oversized replies, and against a
 * port nobody serves. MemoryStore keeps credentials in a map, so each test can check whether a
 * password was written, kept or removed after a call. The two real servers start once for the
 * whole RealServers suite and are shared by its tests. Each fixture server starts inside its own
 * test from a script beside this file. A last test checks that the port-starting helper moves on
 * when its first port is already taken.
 */
#include <gtest/gtest.h>

#include <map>

#include "support/file_text.h"
#include "support/fresh_process.h"
#include "support/peak_memory.h"
#include "support/webdav_servers.h"
#include "sync/test_webdav.h"
#include "sync/webdav_request.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

// Reading a name that was never written succeeds with an empty optional rather than failing, so an
// absent password is not an error to its callers.
class MemoryStore : public platform::CredentialStore {
 public:
  Result<std::optional<std::string>> read(const std::string& name) override {
    auto it = secrets.find(name);
    if (it == secrets.end()) return std::optional<std::string>{};
    return std::optional<std::string>(it->second);
  }
  Result<void> write(const std::string& name, const std::string& secret) override {
    if (refuse) return fail("locked");
    secrets[name] = secret;
    return {};
  }
  Result<void> remove(const std::string& name) override {
    secrets.erase(name);
    return {};
  }
  // Looks the fixed name up in the map directly, so tests can check the stored password without
  // unwrapping a Result.
  std::optional<std::string> stored() {
    auto it = secrets.find("webdav-password");
    return it == secrets.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::map<std::string, std::string> secrets;
  // While set, write fails with "locked"; remove still succeeds.
  bool refuse = false;
};

// Every connection in this file uses these options, so a server that stops answering ends its test
// at the 20-second ceiling.
HttpClientOptions quick() {
  HttpClientOptions options;
  options.timeout_ceiling = 20s;
  return options;
}

// The path is built from this source file's location, so the fixtures must sit in the source tree
// at that place when the tests run.
std::filesystem::path odd_server_script() {
  return std::filesystem::path(__FILE__).parent_path() / "fixtures" / "odd_webdav.py";
}

std::filesystem::path oversized_server_script() {
  return std::filesystem::path(__FILE__).parent_path() / "fixtures" / "oversized_webdav.py";
}

class RealServers : public ::testing::Test {
 protected:
  // The password has an inner space, so the trimming case below can tell it apart from the outer
  // whitespace that is stripped.
  static void SetUpTestSuite() {
    apache = new ApacheDavServer("ann", "s3cret pw");
    rclone = new RcloneDavServer("ann", "s3cret pw");
  }
  static void TearDownTestSuite() {
    delete apache;
    delete rclone;
  }
  static ApacheDavServer* apache;
  static RcloneDavServer* rclone;
};
ApacheDavServer* RealServers::apache = nullptr;
RcloneDavServer* RealServers::rclone = nullptr;

// Each of the four steps runs against both servers, and each step starts from the store state the
// previous step left.
TEST_F(RealServers, ConnectionTestStoresThePasswordOnlyAfterSuccess) {
  for (const std::string& url : {apache->url(), rclone->url()}) {
    MemoryStore store;
    store.secrets["webdav-password"] = "s3cret pw";
    // A mistyped password fails and leaves the working one stored.
    auto wrong = test_webdav(store, url, "ann", "wrong", quick());
    ASSERT_FALSE(wrong) << url;
    EXPECT_EQ(wrong.error(), "WebDAV 同步失败：HTTP 401") << url;
    EXPECT_EQ(store.stored(), "s3cret pw");
    // No typed password: the stored one is used.
    auto stored = test_webdav(store, url, "ann", "", quick());
    EXPECT_TRUE(stored) << url << ": " << stored.error();
    // A typed one is trimmed, tested and then stored.
    store.secrets.clear();
    auto typed = test_webdav(store, "  " + url + "  ", "ann", "  s3cret pw\t", quick());
    EXPECT_TRUE(typed) << url << ": " << typed.error();
    EXPECT_EQ(store.stored(), "s3cret pw");
    // The store refusing it is the reply.
    store.refuse = true;
    auto refused = test_webdav(store, url, "ann", "s3cret pw", quick());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "无法保存到系统钥匙串：locked");
  }
}

TEST_F(RealServers, FoldersAndFiles) {
  for (const std::string& url : {apache->url(), rclone->url()}) {
    auto target = validate_webdav_address(url, "ann", "s3cret pw", quick());
    ASSERT_TRUE(target);
    EXPECT_TRUE(webdav_mkcol(*target, "TessarySync")) << url;
    // A collection that already exists counts as created, even though the server answers 405.
    EXPECT_TRUE(webdav_mkcol(*target, "TessarySync/")) << url << " (exists: 405)";
    // Repeated and trailing slashes collapse, so this creates v1 under the existing TessarySync.
    EXPECT_TRUE(webdav_mkcol(*target, "TessarySync/v1//")) << url;
    // A missing parent is not created along the way; the server's 409 becomes the error.
    auto orphan = webdav_mkcol(*target, "missing/child");
    ASSERT_FALSE(orphan) << url;
    EXPECT_EQ(orphan.error(), "WebDAV 同步失败：HTTP 409") << url;

    // The request is built by webdav_request, given a body and sent by hand, and any 2xx status is
    // accepted. The space in the name is percent-encoded by the request builder.
    auto put = webdav_request(*target, "PUT", "TessarySync/v1/a b.json");
    ASSERT_TRUE(put);
    put->body = "{\"version\":1}";
    auto sent = target->http_client->send(*put);
    ASSERT_TRUE(sent) << sent.error();
    EXPECT_GE(sent->status, 200);
    EXPECT_LE(sent->status, 299);
    auto got = webdav_get(*target, "TessarySync/v1/a b.json");
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->body, "{\"version\":1}");
    // An absent file is an error carrying 404, not an empty body.
    auto missing = webdav_get(*target, "TessarySync/v1/none.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "WebDAV 同步失败：HTTP 404");
  }
}

TEST(OddServer, RepliesThatAreNoListing) {
  ScriptServer server(odd_server_script());
  const std::pair<std::string, std::string> cases[] = {
      {"/listing/", ""},
      {"/default-ns/", ""},
      {"/moved/", "WebDAV 同步失败：HTTP 301"},
      {"/unauthorized/", "WebDAV 同步失败：HTTP 401"},
      {"/html/", "服务器未返回 WebDAV 文件列表，请检查完整 WebDAV 地址"},
      {"/self-closing/", "服务器未返回 WebDAV 文件列表，请检查完整 WebDAV 地址"},
      {"/broken/", "WebDAV 文件列表无效："},
  };
  // An empty expected error means success. Otherwise the error must start with the given text,
  // which for the broken listing is only the leading part of the message.
  for (const auto& [path, error] : cases) {
    MemoryStore store;
    auto r = test_webdav(store, server.url(path), "ann", "pw", quick());
    if (error.empty()) {
      EXPECT_TRUE(r) << path << ": " << r.error();
    } else {
      ASSERT_FALSE(r) << path;
      EXPECT_TRUE(r.error().starts_with(error)) << path << ": " << r.error();
    }
  }
  // The request log must never name the redirect's target, so the 301 is reported rather than
  // followed.
  EXPECT_EQ(server.requests().find("/elsewhere/"), std::string::npos) << "a redirect is followed";
}

TEST(OddServer, ABlankPasswordDeletesTheStoredOneAndSendsOnlyTheUser) {
  ScriptServer server(odd_server_script());
  MemoryStore store;
  store.secrets["webdav-password"] = "old";
  // A whitespace-only password counts as blank and deletes the stored one instead of being saved.
  ASSERT_TRUE(test_webdav(store, server.url("/listing/"), "user", "   ", quick()));
  EXPECT_FALSE(store.stored());
  ASSERT_TRUE(test_webdav(store, server.url("/listing/"), "user", "", quick()));
  const std::string log = server.requests();
  // With nothing stored and nothing typed, the PROPFIND carries a Basic header built from the user
  // name alone, and the old password never reaches the server.
  EXPECT_NE(log.find("PROPFIND /listing/ Basic dXNlcjo=\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("old"), std::string::npos);
  // An empty password is also accepted by validate_webdav_address, and MKCOL answers from the
  // fixture decide success or 409.
  auto target = validate_webdav_address(server.url("/"), "u", "", quick());
  EXPECT_TRUE(webdav_mkcol(*target, "exists"));
  EXPECT_EQ(webdav_mkcol(*target, "conflict").error(), "WebDAV 同步失败：HTTP 409");
}

// Both attempts fail on the port that RefusingPort gives. Only the https address to a loopback
// host gets kLocalHttpsHint, and no password is stored either way.
TEST(ClosedPort, HttpsToALocalHostGivesTheHint) {
  const RefusingPort port;
  MemoryStore store;
  const std::string address = "127.0.0.1:" + std::to_string(port.port()) + "/dav";
  auto https = test_webdav(store, "https://" + address, "ann", "pw", quick());
  ASSERT_FALSE(https);
  EXPECT_EQ(https.error(), kLocalHttpsHint);
  auto http = test_webdav(store, "http://" + address, "ann", "pw", quick());
  ASSERT_FALSE(http);
  EXPECT_NE(http.error(), kLocalHttpsHint);
  EXPECT_FALSE(store.stored());
}

}  // namespace
}  // namespace tessary

namespace tessary {
namespace {

// The oversized fixture sends a listing beyond the 4 MB cap, which is refused. The failed test
// also leaves the store empty.
TEST(OversizedServer, AListingPastItsCapIsRefusedWhileItArrives) {
  ScriptServer server(oversized_server_script());
  MemoryStore store;
  auto r = test_webdav(store, server.url("/big-listing/dav/"), "ann", "pw", quick());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "WebDAV 文件列表过大（超过 4 MB）");
  EXPECT_FALSE(store.stored()) << "a failed test stores no password";
}

TEST(OversizedServer, AListingOfEmptyElementsUnderTheCapIsReadAsItArrivesNotKept) {
  // The test runs in a fresh process, so the peak resident size reflects only this test's work.
  expect_in_fresh_process([] {
    ScriptServer server(oversized_server_script());
    MemoryStore store;
    // What a process's first request sets up once is in place before the peak is taken.
    ASSERT_TRUE(test_webdav(store, server.url("/one/dav/"), "ann", "pw", quick()));
    const long before = peak_resident_kib();
    // A million empty elements in one byte under 4 MiB.
    auto r = test_webdav(store, server.url("/dense-listing/dav/"), "ann", "pw", quick());
    // The check is skipped unless kPeakShowsWhatIsKept is set. When it runs, the peak may rise by
    // less than 8 * 1024 KiB = 8 MiB while a listing just under 4 MiB is parsed.
    if (kPeakShowsWhatIsKept) {
      EXPECT_LT(peak_resident_kib() - before, 8 * 1024)
          << "peak rose by " << peak_resident_kib() - before << " KiB";
    }
    EXPECT_TRUE(r) << r.error();
  });
}

TEST(OversizedServer, TheListingOfTheLargestDevicesFolderIsTaken) {
  // 10,000 manifests at 400 bytes an entry.
  ScriptServer server(oversized_server_script());
  MemoryStore store;
  // 10,000 entries at 400 bytes each come to 4,000,000 bytes, which is under the 4 MiB
  // (4,194,304-byte) cap, so this listing must pass.
  auto r = test_webdav(store, server.url("/many-devices/dav/"), "ann", "pw", quick());
  EXPECT_TRUE(r) << r.error();
}

// A test server's port is chosen before the server takes it; when another process listens there
// first, the server moves to another port instead of leaving the test talking to a stranger.
TEST(TestServers, AServerWhosePortWasTakenFirstStartsOnAnother) {
  // The zeroed port lets the kernel choose a free loopback port; the socket then listens there and
  // holds that port until the end of the test.
  const int stranger = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(stranger, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(stranger, 1), 0);
  // getsockname reads back the port the kernel chose, which the first choice will then hand to the
  // helper.
  ASSERT_EQ(::getsockname(stranger, reinterpret_cast<sockaddr*>(&address), &length), 0);
  // These are static so the lambda below can reach them without a capture.
  static std::uint16_t taken = 0;
  static int choices = 0;
  taken = ntohs(address.sin_port);
  choices = 0;
  // The first call returns the port that is already held, and every later call returns a free one,
  // so start_on_free_port has to notice the clash and try again.
  const auto choose = []() -> std::uint16_t {
    return ++choices == 1 ? taken : free_loopback_port();
  };
  TempDir dir("tessary-port");
  ChildProcess child;
  std::uint16_t port = 0;
  start_on_free_port(
      child, port,
      [](std::uint16_t p) {
        return std::vector<std::string>{"python3", "-m", "http.server", "--bind", "127.0.0.1",
                                        std::to_string(p)};
      },
      dir / "server.log", choose);
  // The child must end up on a different port and be listening there.
  EXPECT_NE(port, taken);
  EXPECT_TRUE(child_listens(child, port));
  ::close(stranger);
}

}  // namespace
}  // namespace tessary
