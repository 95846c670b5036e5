/*
 * Checks three helpers against tables of text and expected results. extract_link finds a link in
 * free text and returns it normalised, or nullopt when there is none. host_matches tells whether a
 * host is a domain or one of its subdomains. platform_name turns a host into the name shown for
 * it. Each failing row is reported with its input text.
 */
#include "library/link.h"

#include <gtest/gtest.h>

#include "library/platform_name.h"

namespace tessary {
namespace {

struct LinkCase {
  const char* text;
  const char* link;  // nullptr: no link
};

TEST(ExtractLinkTest, FindsAndNormalisesTheLink) {
  const LinkCase cases[] = {
      {"看看这个 https://www.xiaohongshu.com/explore/abc?x=1 很好",
       "https://www.xiaohongshu.com/explore/abc?x=1"},
      // "http://" is looked for first, wherever it stands.
      {"https://a.com/x then http://b.com/y", "http://b.com/y"},
      {"https://a.com/?u=http://b.com/c d", "http://b.com/c"},
      // The scheme must be written in lower case; the host need not be.
      {"HTTP://Example.com/", nullptr},
      {"see http://EXAMPLE.com:80", "http://example.com/"},
      {"https://Example.com:443?q", "https://example.com/?q"},
      // End characters.
      {"http://a.com/x，后面", "http://a.com/x"},
      {"http://a.com/x。后面", "http://a.com/x"},
      {"「http://a.com/x」", "http://a.com/x"},
      {"【标题】http://a.com/x】", "http://a.com/x"},
      {"\"http://a.com/x\"", "http://a.com/x"},
      {"<http://a.com/x>", "http://a.com/x"},
      {"http://a.com/x\u3000next", "http://a.com/x"},
      {"http://a.com/x\u00A0next", "http://a.com/x"},
      {"http://a.com/x\u2009next", "http://a.com/x"},
      {"http://a.com/x\tnext", "http://a.com/x"},
      {"http://a.com/x\nnext", "http://a.com/x"},
      // Trailing closing punctuation goes, again and again.
      {"(see http://a.com/x),.", "http://a.com/x"},
      {"（http://a.com/x）", "http://a.com/x"},
      {"(http://a.com/wiki/Foo_(bar))", "http://a.com/wiki/Foo_(bar"},
      {"http://a.com/x） 后", "http://a.com/x"},
      // Characters that do not end a link stay in it, percent-encoded in the path.
      {"http://a.com/x中文", "http://a.com/x%E4%B8%AD%E6%96%87"},
      {"http://a.com/x）中文", "http://a.com/x%EF%BC%89%E4%B8%AD%E6%96%87"},
      {"http://a.com/x【中", "http://a.com/x%E3%80%90%E4%B8%AD"},
      {"http://a.com中文", "http://a.xn--com-x68do18h/"},
      // Not a URL.
      {"http:// a.com", nullptr},
      {"http://", nullptr},
      {"no link here", nullptr},
      {"", nullptr},
      {"http://[::1", nullptr},
      {"http://1.2.3.4.5/", nullptr},
      {"http://0x7f.1/a", "http://127.0.0.1/a"},
  };
  // A row with a null link must give nullopt, so a link found where none should be fails as surely
  // as a wrong one.
  for (const auto& c : cases) {
    auto got = extract_link(c.text);
    if (c.link) {
      EXPECT_EQ(got, std::optional<std::string>(c.link)) << c.text;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.text;
    }
  }
}

TEST(ExtractLinkTest, IllFormedUtf8AroundALinkIsHarmless) {
  // Two bytes that start no UTF-8 character lie before the link, and a lead byte cut short by "("
  // ends it.
  std::string text = "\xff\xfe http://a.com/\xc3(";
  // The cut-short byte becomes one U+FFFD, percent-encoded as its three UTF-8 bytes. The "(" after
  // it stays because only closing punctuation is trimmed.
  EXPECT_EQ(extract_link(text), "http://a.com/%EF%BF%BD(");
}

// The match is exact and case-sensitive: only the domain itself, or a host ending in "." plus the
// domain, passes. A longer name sharing the suffix, the domain used as a prefix, a capital letter
// and an empty host all fail.
TEST(HostMatchesTest, DomainOrSubdomainOnly) {
  EXPECT_TRUE(host_matches("weibo.cn", "weibo.cn"));
  EXPECT_TRUE(host_matches("m.weibo.cn", "weibo.cn"));
  EXPECT_FALSE(host_matches("notweibo.cn", "weibo.cn"));
  EXPECT_FALSE(host_matches("weibo.cn.evil.com", "weibo.cn"));
  EXPECT_FALSE(host_matches("Weibo.cn", "weibo.cn"));
  EXPECT_FALSE(host_matches("", "weibo.cn"));
}

TEST(PlatformNameTest, NamesEachPlatform) {
  const std::pair<const char*, const char*> cases[] = {
      {"www.xiaohongshu.com", "小红书"},
      {"xhslink.com", "小红书"},
      {"mp.weixin.qq.com", "微信公众号"},
      {"weixin.qq.com", "weixin.qq.com"},
      {"weibo.com", "微博"},
      {"m.weibo.cn", "微博"},
      {"x.com", "X"},
      {"mobile.twitter.com", "X"},
      {"www.instagram.com", "Instagram"},
      {"v.douyin.com", "抖音"},
      {"www.bilibili.com", "哔哩哔哩"},
      {"m.youtube.com", "YouTube"},
      {"www.www.example.org", "example.org"},
      {"wwwexample.org", "wwwexample.org"},
      {"box.com", "box.com"},
      {"192.168.0.1", "192.168.0.1"},
      {"[::1]", "[::1]"},
      {"", ""},
  };
  for (const auto& [host, name] : cases) EXPECT_EQ(platform_name(host), name) << host;
}

}  // namespace
}  // namespace tessary
