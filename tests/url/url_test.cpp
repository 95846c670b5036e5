#include "url/url.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/json.h"

namespace tessary {
namespace {

struct Case {
  const char* input;
  const char* expected;  // nullptr: not a URL
};

std::optional<std::string> normalized(std::string_view input) {
  auto url = parse_url(input);
  if (!url) return std::nullopt;
  return url->serialize();
}

void expect_normal_forms(std::span<const Case> cases) {
  for (const auto& c : cases) {
    auto got = normalized(c.input);
    if (c.expected) {
      EXPECT_EQ(got, std::optional<std::string>(c.expected)) << c.input;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.input;
    }
  }
}

TEST(UrlTest, SerialisesTheNormalForm) {
  const Case cases[] = {
      // Scheme and host case, default ports, the empty path.
      {"HTTP://EXAMPLE.COM", "http://example.com/"},
      {"http://Example.com:80", "http://example.com/"},
      {"https://example.com:443/a", "https://example.com/a"},
      {"https://example.com:80/a", "https://example.com:80/a"},
      {"http://example.com:0080/", "http://example.com/"},
      {"http://example.com:/", "http://example.com/"},
      {"http://example.com:65535/", "http://example.com:65535/"},
      {"http://example.com:65536/", nullptr},
      {"http://example.com:8a/", nullptr},
      // IPv4 forms: hexadecimal, octal, short forms, overflow.
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://0300.0250.0.1/", "http://192.168.0.1/"},
      {"http://127.1/", "http://127.0.0.1/"},
      {"http://4294967295/", "http://255.255.255.255/"},
      {"http://4294967296/", nullptr},
      {"http://1.2.3.256/", nullptr},
      {"http://1.2.65535/", "http://1.2.255.255/"},
      {"http://1.2.3.4.5/", nullptr},
      {"http://1.2.3.4./", "http://1.2.3.4/"},
      {"http://08.1.1.1/", nullptr},
      {"http://0x/", "http://0.0.0.0/"},
      {"http://a.b.0x/", nullptr},
      {"http://a.b.c1/", "http://a.b.c1/"},
      // IPv6.
      {"http://[2001:DB8::0:1]/", "http://[2001:db8::1]/"},
      {"http://[0:0:1:0:0:1:0:0]/", "http://[::1:0:0:1:0:0]/"},
      {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
      {"http://[1::2::3]/", nullptr},
      {"http://[::1.2.3]/", nullptr},
      // IDNA and percent-encoded hosts.
      {"http://例子.测试/", "http://xn--fsqu00a.xn--0zwm56d/"},
      {"http://例子。测试/", "http://xn--fsqu00a.xn--0zwm56d/"},
      {"http://Bücher.DE/", "http://xn--bcher-kva.de/"},
      {"http://faß.de/", "http://xn--fa-hia.de/"},
      {"http://ＥＸＡＭＰＬＥ.com/", "http://example.com/"},
      {"http://%E4%BE%8B.com/", "http://xn--fsq.com/"},
      {"http://a%2Eb/", "http://a.b/"},
      {"http://ex%00ample/", nullptr},
      {"http://a b.com/", nullptr},
      {"http://xn--abc.com/", nullptr},
      {"http://-foo-.com/", "http://-foo-.com/"},
      // User info, paths, queries, fragments.
      {"http://us er:p@ss@h/", "http://us%20er:p%40ss@h/"},
      {"http://:@h/", "http://h/"},
      {"http://@h/", "http://h/"},
      {"http://user@/", nullptr},
      {"http://h/a/b/../c/./d", "http://h/a/c/d"},
      {"http://h/%2e%2E/x/.%2E/y", "http://h/y"},
      {"http://h\\a\\..\\b", "http://h/b"},
      {"http://h/中文 `{}", "http://h/%E4%B8%AD%E6%96%87%20%60%7B%7D"},
      {"http://h/?q='\"<> 中#f `<", "http://h/?q=%27%22%3C%3E%20%E4%B8%AD#f%20%60%3C"},
      {"http://h/a\tb\nc", "http://h/abc"},
      {"  http://h/  ", "http://h/"},
      {"http:/\\h", "http://h/"},
      {"http:h", "http://h/"},
      {"http://", nullptr},
      {"http:// x", nullptr},
      {"//h/", nullptr},
      // Other schemes.
      {"mailto:A@B.c", "mailto:A@B.c"},
      {"foo://Host/p", "foo://Host/p"},
      {"file:///C|/x", "file:///C:/x"},
      {"file://localhost/x", "file:///x"},
  };
  expect_normal_forms(cases);
}

TEST(UrlTest, InternationalLabelsFollowUts46) {
  const Case cases[] = {
      // Emoji and symbols are valid labels; some symbols map to ASCII.
      {"http://😀.com/", "http://xn--e28h.com/"},
      {"http://★.com/", "http://xn--p3h.com/"},
      {"http://❤️.com/", "http://xn--qei.com/"},
      {"http://⑴.com/", "http://(1).com/"},
      {"http://⒈.com/", nullptr},
      // ASCII symbols and hyphens anywhere in a label, international or not; no length limits.
      {"http://a{b}中.com/", "http://xn--a{b}-3f5f.com/"},
      {"http://a{b}.例.com/", "http://a{b}.xn--fsq.com/"},
      {"http://-例.com/", "http://xn----lb7a.com/"},
      {"http://例-.com/", "http://xn----kb7a.com/"},
      {"http://ab--例.com/", "http://xn--ab---3u6f.com/"},
      {"http://-fo\u00ADo-.com/", "http://-foo-.com/"},
      {"http://-Ｆoo-.com/", "http://-foo-.com/"},
      {"http://例..com/", "http://xn--fsq..com/"},
      {"http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa例.com/",
       "http://"
       "xn--aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa-f468i.com/"},
      // Joiners only after a virama; no combining mark first; right-to-left labels by the bidi
      // rule.
      {"http://क्\u200Dष.com/", "http://xn--11b2ezcw70k.com/"},
      {"http://a\u200Db.com/", nullptr},
      {"http://\u0301a.com/", nullptr},
      {"http://abc.שלום/", "http://abc.xn--9dbne9b/"},
      {"http://אa.com/", nullptr},
      // A-labels must decode.
      {"http://XN--E28H.com/", "http://xn--e28h.com/"},
      {"http://xn--1ug.com/", nullptr},
  };
  expect_normal_forms(cases);
}

// Rules that Node 20's URL applies to some labels only (its results would be the URLs in the
// comments); UTS #46 refuses each of these names.
TEST(UrlTest, BidiJoinerAndALabelRulesHoldForEveryLabel) {
  const Case cases[] = {
      // A name with a right-to-left label holds only labels that pass the bidi rule.
      {"http://0à.א/", nullptr},       // http://xn--0-sfa.xn--4db/
      {"http://1.א/", nullptr},        // http://1.xn--4db/
      {"http://a{b}.שלום/", nullptr},  // http://a{b}.xn--9dbne9b/
      {"http://😀.שלום/", nullptr},     // http://xn--e28h.xn--9dbne9b/
      {"http://aא.com/", nullptr},     // http://xn--a-0hc.com/
      // Every joiner of a label, not just the first, follows a virama.
      {"http://क्\u200Dष\u200Da.com/", nullptr},  // http://xn--a-tud6hsdu96lba.com/
      // An A-label stands for a label that is not all ASCII, in well-formed Punycode.
      {"http://xn--ascii-.com/", nullptr},  // http://xn--ascii-.com/
      {"http://xn---e28h.com/", nullptr},   // http://xn---e28h.com/
  };
  expect_normal_forms(cases);
}

TEST(UrlTest, HostTextIsTheSerialisedHost) {
  auto url = parse_url("https://User@WWW.Example.COM:8443/x");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host_text(), "www.example.com");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->username, "User");
  auto v6 = parse_url("http://[::1]/");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host_text(), "[::1]");
}

// Node's built-in URL is the reference implementation of the URL rules on this machine.
std::filesystem::path node_binary() {
  for (const char* candidate : {"/usr/bin/node", "/usr/local/bin/node"})
    if (std::filesystem::exists(candidate)) return candidate;
  return {};
}

TEST(UrlTest, AgreesWithNodeOnGeneratedInputs) {
  auto node = node_binary();
  if (node.empty()) GTEST_SKIP() << "node is not installed";
  auto script = std::filesystem::path(__FILE__).parent_path() / "url_differential.mjs";
  ASSERT_TRUE(std::filesystem::exists(script)) << script;
  int compared = 0;
  std::string mismatches;
  for (int seed : {1, 2, 3, 4}) {
    std::string command =
        node.string() + " '" + script.string() + "' " + std::to_string(seed) + " 250";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string output;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe.get())) output.append(chunk, n);
    std::size_t start = 0;
    while (start < output.size()) {
      std::size_t end = output.find('\n', start);
      if (end == std::string::npos) end = output.size();
      Json line = Json::parse(output.substr(start, end - start));
      start = end + 1;
      std::string input = line["input"];
      std::optional<std::string> expected;
      if (!line["href"].is_null()) expected = line["href"].get<std::string>();
      auto got = normalized(input);
      ++compared;
      // Node 20 leaves some dot segments unresolved.
      if (got != expected && line.value("dotSegment", false) && got) continue;
      if (got != expected)
        mismatches += Json(input).dump() + " node=" + expected.value_or("<fail>") +
                      " ours=" + got.value_or("<fail>") + "\n";
    }
  }
  EXPECT_EQ(compared, 1000);
  EXPECT_EQ(mismatches, "");
}

}  // namespace
}  // namespace tessary
