/*
 * Checks is_local_host on hosts as the URL parser produces them. Local hosts are "localhost" in
 * any case but without a trailing dot, 127/8, 10/8, 172.16/12, 192.168/16 and 169.254/16. For IPv6
 * they are ::1, fc00::/7 and fe80::/10. IPv4-mapped IPv6 addresses, public addresses, other names
 * and hosts of a non-address kind are not local.
 */
#include "url/local_host.h"

#include <gtest/gtest.h>

#include "url/url.h"

namespace tessary {
namespace {

// Hosts as they come out of a parsed URL, so that the parser's normal forms are what is judged.
bool local(std::string_view url) {
  auto parsed = parse_url(url);
  // An unparseable URL fails the test here instead of quietly counting as not local.
  EXPECT_TRUE(parsed && parsed->host) << url;
  return parsed && parsed->host && is_local_host(*parsed->host);
}

TEST(LocalHostTest, JudgesNamesAndAddresses) {
  struct Case {
    const char* url;
    bool local;
  };
  const Case cases[] = {
      {"http://localhost/", true},
      {"http://LOCALHOST:8080/", true},
      {"http://localhost./", false},
      {"http://localhost.example/", false},
      {"http://mylocalhost/", false},
      {"http://127.0.0.1/", true},
      {"http://127.255.255.254/", true},
      {"http://0x7f000001/", true},
      {"http://10.0.0.1/", true},
      {"http://172.15.255.255/", false},
      {"http://172.16.0.1/", true},
      {"http://172.31.255.255/", true},
      {"http://172.32.0.1/", false},
      {"http://192.168.1.20/", true},
      {"http://192.169.0.1/", false},
      {"http://169.254.10.10/", true},
      {"http://169.255.0.1/", false},
      {"http://8.8.8.8/", false},
      {"http://11.0.0.1/", false},
      {"http://[::1]/", true},
      {"http://[::2]/", false},
      {"http://[fc00::1]/", true},
      {"http://[fdff:1::1]/", true},
      {"http://[fe00::1]/", false},
      {"http://[fe80::1]/", true},
      {"http://[febf::1]/", true},
      {"http://[fec0::1]/", false},
      {"http://[::ffff:127.0.0.1]/", false},
      {"http://[2001:db8::1]/", false},
      {"http://example.com/", false},
      {"http://nas/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(local(c.url), c.local) << c.url;
}

TEST(LocalHostTest, HostsWithoutAnAddressAreNotLocal) {
  // Only the host's kind decides these cases, whatever text the host carries.
  EXPECT_FALSE(is_local_host(Host{HostKind::Empty, ""}));
  EXPECT_FALSE(is_local_host(Host{HostKind::Opaque, "localhost"}));
  // An IPv6 host is judged in its bracketed text, so "::1" without brackets does not match.
  EXPECT_FALSE(is_local_host(Host{HostKind::IPv6, "::1"}));  // not in its bracketed form
}

}  // namespace
}  // namespace tessary
