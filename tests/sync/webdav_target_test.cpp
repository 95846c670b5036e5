/*
 * Checks how a WebDAV address is judged and normalised by two paths: resolve_webdav_config reads
 * saved Settings, and validate_webdav_address reads a typed address. Resolve enforces only the
 * HTTPS-or-local-HTTP rule, so addresses with credentials, a query or a fragment pass it and are
 * refused by validate with the longer message. Validated targets give the account key, which must
 * equal sync_account_key for the same settings. They also build requests whose paths become
 * percent-encoded segments under the base URL, each carrying one Basic Authorization header.
 */
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "sync/sync_state.h"
#include "sync/webdav_request.h"
#include "sync/webdav_target.h"

namespace tessary {
namespace {

// Resolve reports kShort. kLong adds the ban on credentials, query and fragment, and validate
// reports it for every refused address that still parses. kInvalid covers input that is no URL at
// all.
constexpr std::string_view kShort =
    "WebDAV 地址需要使用 HTTPS；可信局域网内可使用私有 IP 的 HTTP 地址";
const std::string kLong = std::string(kShort) + "，且不能包含账号、查询参数或片段";
constexpr std::string_view kInvalid = "WebDAV 地址无效";

// These addresses are only parsed; nothing connects to them.
TEST(WebDavAddress, BothRulesAcceptHttpsAndLocalHttp) {
  // The validate field holds either the expected base URL or an error; the check below tells them
  // apart by an "http" prefix.
  struct Case {
    std::string address;
    std::string resolve;   // error, or empty
    std::string validate;  // error, or the base URL
  };
  const Case cases[] = {
      {"  https://10.0.0.5/remote// ", "", "https://10.0.0.5/remote/"},
      {"https://10.0.0.5", "", "https://10.0.0.5/"},
      {"http://192.168.1.20:5005/dav", "", "http://192.168.1.20:5005/dav/"},
      {"http://LOCALHOST:8080", "", "http://localhost:8080/"},
      {"http://172.31.255.1/", "", "http://172.31.255.1/"},
      {"http://127.1/", "", "http://127.0.0.1/"},
      {"http://[::1]:8080/dav", "", "http://[::1]:8080/dav/"},
      {"http://[fd12:3456::1]/", "", "http://[fd12:3456::1]/"},
      {"http://203.0.113.5/", std::string(kShort), kLong},
      {"http://172.32.0.1/", std::string(kShort), kLong},
      {"http://[fe80::1]/", std::string(kShort), kLong},
      {"http://169.254.1.1/", std::string(kShort), kLong},
      {"http://[::ffff:127.0.0.1]/", std::string(kShort), kLong},
      {"http://localhost./", std::string(kShort), kLong},
      {"ftp://10.0.0.5/", std::string(kShort), kLong},
      {"https://ann:pw@10.0.0.5/dav", "", kLong},
      {"https://ann@10.0.0.5/dav", "", kLong},
      {"https://10.0.0.5/dav?x=1", "", kLong},
      {"https://10.0.0.5/dav?", "", kLong},
      {"https://10.0.0.5/dav#top", "", kLong},
      {"https://10.0.0.5/dav#", "", kLong},
      {"10.0.0.5/dav", std::string(kInvalid), std::string(kInvalid)},
      {"", std::string(kInvalid), std::string(kInvalid)},
  };
  for (const auto& c : cases) {
    Settings settings;
    settings.webdavAddress = c.address;
    // The leading space shows that resolve passes the username through untouched.
    settings.webdavUsername = " ann";
    auto config = resolve_webdav_config(settings, "pw");
    if (c.resolve.empty()) {
      ASSERT_TRUE(config) << c.address << ": " << config.error();
      EXPECT_EQ(config->username, " ann");
    } else {
      ASSERT_FALSE(config) << c.address;
      EXPECT_EQ(config.error(), c.resolve) << c.address;
    }
    auto target = validate_webdav_address(c.address, "ann", "pw");
    if (c.validate.starts_with("http")) {
      ASSERT_TRUE(target) << c.address << ": " << target.error();
      EXPECT_EQ(target->base_url.serialize(), c.validate);
    } else {
      ASSERT_FALSE(target) << c.address;
      EXPECT_EQ(target.error(), c.validate) << c.address;
    }
  }
}

TEST(WebDavAddress, AccountKeyMatchesTheJournalsKey) {
  auto a = validate_webdav_address("  https://10.0.0.5/remote// ", "ann", "");
  auto b = validate_webdav_address("https://10.0.0.5/remote", "ann", "");
  ASSERT_TRUE(a && b);
  // The key is the base URL without its trailing slash, a newline and the username. Both spellings
  // of the address reduce to the same key.
  EXPECT_EQ(a->account_key, "https://10.0.0.5/remote\nann");
  EXPECT_EQ(a->account_key, b->account_key);
  Settings settings;
  settings.webdavAddress = "  https://10.0.0.5/remote// ";
  settings.webdavUsername = "ann";
  EXPECT_EQ(a->account_key, sync_account_key(settings));
}

TEST(WebDavRequest, PathsBecomeEncodedSegmentsWithBasicAuthorisation) {
  auto target = validate_webdav_address("https://10.0.0.5/dav/", "ann", "p:w");
  ASSERT_TRUE(target);
  // An empty path gives the base itself. "a//./../b" resolves to "a/b". In the last case each
  // listed character is percent-encoded as UTF-8 bytes, except "|" and "~", which stay as they
  // are.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "https://10.0.0.5/dav/"},
      {"TessarySync/", "https://10.0.0.5/dav/TessarySync/"},
      {"TessarySync/v1/devices", "https://10.0.0.5/dav/TessarySync/v1/devices"},
      {"objects/abc/a b.jpg", "https://10.0.0.5/dav/objects/abc/a%20b.jpg"},
      {"a//./../b", "https://10.0.0.5/dav/a/b"},
      {"x/图\"#%<>?\\`{}|~", "https://10.0.0.5/dav/x/%E5%9B%BE%22%23%25%3C%3E%3F%5C%60%7B%7D|~"},
  };
  for (auto [path, url] : cases) {
    auto request = webdav_request(*target, "GET", path);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url, url);
    // Exactly one header is sent, and GET requests carry no body.
    ASSERT_EQ(request->headers.size(), 1u);
    EXPECT_EQ(request->headers[0].first, "Authorization");
    EXPECT_EQ(request->headers[0].second, "Basic YW5uOnA6dw==");
    EXPECT_TRUE(request->body.empty());
  }
  auto empty = validate_webdav_address("https://10.0.0.5/", "", "");
  // Even with an empty user and password, a Basic header is still sent.
  EXPECT_EQ(webdav_request(*empty, "PROPFIND", "")->headers[0].second, "Basic Og==");
  EXPECT_EQ(propfind_body(*webdav_request(*empty, "PROPFIND", "")).body.size(), 95u);
}

}  // namespace
}  // namespace tessary
