/*
 * Drives the import_cookies command through call_command on a FakeApp, checking its reply, the
 * number of cookies stored, and the "<site>-cookies" entry it writes to app.secrets; the last two
 * tests call read_netscape_cookies and the Cookie header parsers directly. Text is read as
 * cookies.txt lines, keeping the site's domains and unexpired entries, and for some sites also as
 * a Cookie header. The kept pairs are stored joined by "; ". Every failure returns a message and
 * leaves the earlier entry as it was.
 */
#include "archiving/cookie_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "archiving/archiving_commands.h"
#include "platform/fake/fake_app.h"
#include "support/command_harness.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

// Any import that ends with no usable cookie fails with exactly this text, whatever dropped the
// cookies, so the cases compare it byte for byte.
constexpr std::string_view kNoCookies = "没有找到可用的 Cookies，请确认内容来自对应网站且未过期";
// Expiries far from any day the tests run on: the import reads the real clock.
constexpr std::string_view kLongAgo = "946684800";    // 2000-01-01
constexpr std::string_view kFarAhead = "4102444800";  // 2100-01-01

// One cookies.txt line.
std::string line(std::string_view domain, std::string_view expiry, std::string_view name,
                 std::string_view value) {
  // Include-subdomains, path and secure are fixed, so only domain, expiry, name and value vary.
  // line("d", "0", "a", "1") gives d, TRUE, /, TRUE, 0, a, 1 joined by tabs, seven fields in all.
  std::string out(domain);
  for (std::string_view field : {std::string_view("TRUE"), std::string_view("/"),
                                 std::string_view("TRUE"), expiry, name, value}) {
    out += '\t';
    out += field;
  }
  return out;
}

// The separator follows every line, the last included, so passing "\r\n" makes a file in which
// every line ends in CR LF.
std::string lines(std::initializer_list<std::string> each, std::string_view end = "\n") {
  std::string out;
  for (const std::string& l : each) {
    out += l;
    out += end;
  }
  return out;
}

struct CookieImport : ::testing::Test {
  platform::FakeApp app;
  Runtime runtime{1};
  CommandContext ctx{app, nullptr, runtime, "main"};
  TempDir temp{"tessary-cookie-import"};

  // call_command gives no reply when the name is not registered. The failure is recorded and
  // turned into an error Result, so the caller's assertions still have a value to look at.
  Result<Json> call(Json args) {
    auto reply = call_command(ctx, "import_cookies", std::move(args));
    if (!reply) {
      ADD_FAILURE() << "import_cookies is not a command";
      return fail("no command");
    }
    return std::move(*reply);
  }
  // The unused source is sent as JSON null. The command treats that the same as a missing key, as
  // the "absent keys are none" case shows.
  Result<Json> import_text(std::string_view site, std::string_view text) {
    return call({{"site", site}, {"text", text}, {"path", nullptr}});
  }
  Result<Json> import_file(std::string_view site, const std::filesystem::path& path) {
    return call({{"site", site}, {"text", nullptr}, {"path", path.string()}});
  }
};

TEST_F(CookieImport, PicksTheSitesLiveCookiesInFileOrder) {
  struct Case {
    std::string_view what;
    std::string_view site;
    std::string text;
    std::string_view stored;  // empty: nothing found
  };
  // An expiry of 0, unparsable expiries and future ones are kept; past and negative ones are
  // dropped. Tab fields after the value are ignored, and an empty name still makes a pair, so the
  // row with empty name and value stores "=". In header text, pieces without '=' or with an empty
  // name are skipped instead.
  const Case cases[] = {
      {"leading dot, subdomain, other site", "x",
       lines({line(".x.com", "0", "a", "1"), line("api.x.com", "0", "b", "2"),
              line("example.com", "0", "c", "3")}),
       "a=1; b=2"},
      {"both of X's domains", "x",
       lines({line("twitter.com", "0", "t", "1"), line("..mobile.twitter.com", "0", "m", "2"),
              line("instagram.com", "0", "i", "3")}),
       "t=1; m=2"},
      {"HttpOnly lines count, comments and short lines do not", "x",
       lines({"# Netscape HTTP Cookie File", "#HttpOnly_.x.com\tTRUE\t/\tTRUE\t0\th\t1",
              "# .x.com\tTRUE\t/\tTRUE\t0\tc\t2", ".x.com\tTRUE\t/\tTRUE\t0\tshort", "", "   "}),
       "h=1"},
      {"upper-case domain; a longer name that only ends alike", "x",
       lines({line("WWW.X.COM", "0", "u", "1"), line("notx.com", "0", "n", "2"),
              line("x.com.example.net", "0", "e", "3")}),
       "u=1"},
      {"expiry", "x",
       lines({line("x.com", "0", "session", "1"), line("x.com", kFarAhead, "later", "2"),
              line("x.com", kLongAgo, "gone", "3"), line("x.com", "soon", "odd", "4"),
              line("x.com", "-1", "negative", "5")}),
       "session=1; later=2; odd=4"},
      {"CR LF line ends", "x",
       lines({line(".x.com", "0", "a", "1"), line("x.com", "0", "b", "2")}, "\r\n"), "a=1; b=2"},
      {"fields past the seventh; empty name and value", "instagram",
       lines({line("instagram.com", "0", "a", "1") + "\textra", line("instagram.com", "0", "", "x"),
              "instagram.com\tTRUE\t/\tTRUE\t0\t\t\tz"}),
       "a=1; =x; ="},
      {"both short-link domains", "xiaohongshu",
       lines({line("www.xiaohongshu.com", "0", "w", "1"), line("xhslink.cn", "0", "c", "2"),
              line(".xhslink.com", "0", "k", "3")}),
       "w=1; c=2; k=3"},
      {"Cookie header", "instagram", "Cookie: a=1; b=2; flag; =x", "a=1; b=2"},
      {"no header form for X", "x", "Cookie: a=1; b=2; flag; =x", ""},
      {"repeated prefix, pieces kept whole", "xiaohongshu", "  Cookie:Cookie: a=b=c ;; d = 4 ;",
       "a=b=c; d = 4"},
      {"cookies.txt of other sites read as a header", "instagram",
       lines({line("example.com", "0", "p", "q"), line("example.com", "0", "sid", "v;w=1")}),
       "w=1"},
      {"cookies.txt of other sites without pairs", "instagram",
       lines({line("example.com", "0", "sid", "v"), line("example.com", "0", "p", "q")}), ""},
  };
  for (const Case& c : cases) {
    app.secrets.clear();
    const std::string secret = std::string(c.site) + "-cookies";
    auto reply = import_text(c.site, c.text);
    if (c.stored.empty()) {
      ASSERT_FALSE(reply) << c.what;
      EXPECT_EQ(reply.error(), kNoCookies) << c.what;
      EXPECT_TRUE(app.secrets.empty()) << c.what;
      continue;
    }
    ASSERT_TRUE(reply) << c.what << ": " << reply.error();
    ASSERT_TRUE(reply->is_number_unsigned()) << c.what;
    EXPECT_EQ(app.secrets[secret], c.stored) << c.what;
    // Stored pairs are joined by "; ", so counting ';' and adding one gives the count the reply
    // must report: "session=1; later=2; odd=4" has two and the reply is 3. No expected pair here
    // contains ';' itself.
    const std::size_t stored_count = std::count(c.stored.begin(), c.stored.end(), ';') + 1;
    EXPECT_EQ(reply->get<std::size_t>(), stored_count) << c.what;
    EXPECT_EQ(app.secrets.size(), 1u) << c.what;
  }
}

// A cookie whose name or value holds a control character, CR, DEL and NUL included, is dropped on
// its own while the rest are kept. When none is left, the import fails like an empty one.
TEST_F(CookieImport, CookiesWithControlCharactersAreLeftOut) {
  struct Case {
    std::string_view what;
    std::string_view site;
    std::string text;
    std::string_view stored;  // empty: nothing usable
  };
  // std::string with an explicit length keeps the embedded NUL, where a plain literal would end. A
  // header piece that runs over a newline is dropped: in "a=1; b=2\nc=3" the piece "b=2\nc=3" goes
  // and only a=1 stays.
  const Case cases[] = {
      {"control characters inside fields", "x",
       lines({line("x.com", "0", "ok", "1"),
              line("x.com", "0", "v",
                   "a\x01"
                   "b"),
              line("x.com", "0", "n\rm", "2"), line("x.com", "0", "del", "\x7F"),
              line("x.com", "0", std::string("nul\0", 4), "3")}),
       "ok=1"},
      {"only such cookies", "x", lines({line("x.com", "0", "v", "a\x1F")}), ""},
      {"a header piece spanning lines", "instagram", "a=1; b=2\nc=3", "a=1"},
      {"a header of one multi-line piece", "xiaohongshu", "a=1\nb=2", ""},
      {"tab and NUL inside header pieces", "instagram", std::string("t=1\t2; n=\0; ok=3", 16),
       "ok=3"},
      {"a whole cookies.txt of other sites is no header", "instagram",
       lines({"# Netscape HTTP Cookie File", line("example.com", "0", "sid", "v=1")}), ""},
  };
  for (const Case& c : cases) {
    const std::string secret = std::string(c.site) + "-cookies";
    // Seeded before every case, so a failed import can be seen to leave the value and a successful
    // one to replace it.
    app.secrets[secret] = "earlier=1";
    auto reply = import_text(c.site, c.text);
    if (c.stored.empty()) {
      ASSERT_FALSE(reply) << c.what;
      EXPECT_EQ(reply.error(), kNoCookies) << c.what;
      EXPECT_EQ(app.secrets[secret], "earlier=1") << c.what;
    } else {
      ASSERT_TRUE(reply) << c.what << ": " << reply.error();
      EXPECT_EQ(app.secrets[secret], c.stored) << c.what;
      EXPECT_EQ(*reply, 1) << c.what;
    }
  }
}

// Text is trimmed, the ideographic space U+3000 included, and the path is read only when the text
// is blank. A non-blank text means the path is never opened, even a missing one. Missing input and
// a file read error are both reported before an unknown site, and site names must match case
// exactly.
TEST_F(CookieImport, TextOrFileAndTheSiteCheckedInThatOrder) {
  const auto file = temp / "cookies.txt";
  write_file_text(file, lines({line(".instagram.com", "0", "f", "1")}));
  const auto missing = temp / "missing.txt";
  struct Case {
    std::string_view what;
    Json args;
    std::string_view outcome;  // the stored text, or the error
  };
  const Case cases[] = {
      {"blank text reads the file",
       {{"site", "instagram"}, {"text", " \t\u3000\n"}, {"path", file.string()}},
       "f=1"},
      {"text wins over the path",
       {{"site", "instagram"}, {"text", "t=1"}, {"path", missing.string()}},
       "t=1"},
      {"absent keys are none", {{"site", "instagram"}, {"text", "t=2"}}, "t=2"},
      {"blank text, no path", {{"site", "instagram"}, {"text", "  "}}, "请粘贴或选择 Cookies"},
      {"neither",
       {{"site", "instagram"}, {"text", nullptr}, {"path", nullptr}},
       "请粘贴或选择 Cookies"},
      {"no input comes before the site",
       {{"site", "weibo"}, {"text", " "}},
       "请粘贴或选择 Cookies"},
      {"unknown site", {{"site", "weibo"}, {"text", "a=1"}}, "不支持的网站"},
      {"site names are exact", {{"site", "Instagram"}, {"text", "a=1"}}, "不支持的网站"},
      {"a file error comes before the site",
       {{"site", "weibo"}, {"path", missing.string()}},
       "无法读取文件：No such file or directory"},
  };
  for (const Case& c : cases) {
    // Only the seeded site's entry exists before each case, and every success imports for that
    // site, so this one key shows both outcomes.
    app.secrets = {{"instagram-cookies", "earlier=1"}};
    auto reply = call(c.args);
    if (reply) {
      EXPECT_EQ(app.secrets["instagram-cookies"], c.outcome) << c.what;
    } else {
      EXPECT_EQ(reply.error(), c.outcome) << c.what;
      EXPECT_EQ(app.secrets["instagram-cookies"], "earlier=1") << c.what;
    }
  }
}

// An unreadable file fails with the fixed prefix followed by the system's error text, and the
// secrets stay as they were.
TEST_F(CookieImport, UnreadableFilesFailWithTheSystemsReason) {
  const auto not_utf8 = temp / "latin1.txt";
  // The lone byte 0xE9 is not valid UTF-8, so reading the file as text fails with the EILSEQ
  // message.
  write_file_text(not_utf8, line("x.com", "0", "caf\xE9", "1") + "\n");
  const auto folder = temp / "folder";
  std::filesystem::create_directory(folder);
  const std::pair<std::filesystem::path, std::string_view> cases[] = {
      {temp / "missing.txt", "无法读取文件：No such file or directory"},
      {not_utf8, "无法读取文件：Invalid or incomplete multibyte or wide character"},
      {folder, "无法读取文件：Is a directory"},
  };
  for (const auto& [path, error] : cases) {
    app.secrets = {{"x-cookies", "earlier=1"}};
    auto reply = import_file("x", path);
    ASSERT_FALSE(reply) << path;
    EXPECT_EQ(reply.error(), error) << path;
    EXPECT_EQ(app.secrets, (std::map<std::string, std::string>{{"x-cookies", "earlier=1"}}));
  }
}

// The first import uses a header and the second uses cookies.txt lines. The second replaces the
// first rather than merging with it, and the other site's entry is not touched.
TEST_F(CookieImport, EachImportReplacesTheSitesCookies) {
  app.secrets["x-cookies"] = "x=1";
  ASSERT_TRUE(import_text("xiaohongshu", "a=1; b=2"));
  auto second = import_text("xiaohongshu", lines({line("xiaohongshu.com", "0", "c", "3")}));
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, 1);
  EXPECT_EQ(app.secrets["xiaohongshu-cookies"], "c=3");
  EXPECT_EQ(app.secrets["x-cookies"], "x=1");
}

TEST_F(CookieImport, AStoreFailureKeepsTheEarlierCookies) {
  app.secrets["x-cookies"] = "earlier=1";
  // credential_failure makes the FakeApp's store fail. Its reason is appended to a fixed prefix,
  // and nothing is written.
  app.credential_failure = "locked";
  auto reply = import_text("x", lines({line("x.com", "0", "a", "1")}));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "无法保存到系统钥匙串：locked");
  EXPECT_EQ(app.secrets["x-cookies"], "earlier=1");
}

// Argument types are checked before the command body, in the order site, text, path, and the first
// bad key is named, so {site: 1, text: 2} reports only site. A null site is invalid, while a null
// text or path is allowed.
TEST_F(CookieImport, ArgumentErrorsStopBeforeTheBody) {
  const std::pair<Json, std::string_view> cases[] = {
      {Json{{"text", "a=1"}}, "site"},
      {Json{{"site", nullptr}, {"text", "a=1"}}, "site"},
      {Json{{"site", 1}, {"text", 2}}, "site"},
      {Json{{"site", "x"}, {"text", 2}}, "text"},
      {Json{{"site", "x"}, {"text", nullptr}, {"path", false}}, "path"},
  };
  for (const auto& [args, key] : cases) {
    auto reply = call(args);
    ASSERT_FALSE(reply) << args.dump();
    EXPECT_TRUE(reply.error().starts_with("invalid args `" + std::string(key) +
                                          "` for command `import_cookies`"))
        << reply.error();
  }
  for (const CommandSpec& spec : archiving_commands()) {
    if (spec.name == "import_cookies") {
      EXPECT_EQ(spec.runs, Runs::Main);
    }
  }
}

TEST(NetscapeCookies, ExpiryAgainstNow) {
  // A fixed now makes the comparison exact. A cookie is kept when its expiry is later than now,
  // exactly 0, or not a plain integer with at most one leading '+' or '-'. So 1700000000 ends this
  // second and is dropped, "-0" reads as 0, and a value too large for 64 bits counts as no number.
  constexpr std::int64_t now = 1'700'000'000;
  const std::pair<std::string_view, bool> cases[] = {
      {"0", true},
      {"1700003600", true},
      {"1700000001", true},
      {"1700000000", false},  // ends this second
      {"1699999999", false},
      {"-5", false},
      {"+1700000001", true},
      {"+1700000000", false},
      {"", true},  // no number: a session cookie
      {"soon", true},
      {" 1", true},
      {"+-1", true},
      {"--1", true},
      {"1e3", true},
      {"-0", true},
      {"99999999999999999999", true},  // beyond 64 bits
      {"-99999999999999999999", true},
  };
  constexpr std::string_view domains[] = {"x.com"};
  for (auto [expiry, kept] : cases) {
    const std::string text = line("x.com", expiry, "n", "v");
    EXPECT_EQ(read_netscape_cookies(text, domains, now).size(), kept ? 1u : 0u) << expiry;
  }
}

// parse_cookie_header splits at ';' and trims both ends, tab, U+3000 and U+00A0 included. It keeps
// a piece only when a non-empty name comes before its '='. Spaces inside a piece, as in "b = 2",
// stay.
TEST(CookieHeader, PiecesWithAPairInOrder) {
  const std::pair<std::string_view, std::vector<std::string_view>> cases[] = {
      {"a=1; b=2", {"a=1", "b=2"}},
      {" a=1 ;; b = 2 ;", {"a=1", "b = 2"}},
      {"flag; =x; c==d; e=", {"c==d", "e="}},
      {"\u3000a=1\u00A0;\tb=2", {"a=1", "b=2"}},
      {"", {}},
      {";;;", {}},
  };
  for (const auto& [header, pairs] : cases) {
    EXPECT_EQ(parse_cookie_header(header), pairs) << header;
  }
  // next_cookie_pair consumes the returned pair and its ';', leaving the text just after them. On
  // the next call it skips pieces without a pair, and it gives nullopt when none is left.
  std::string_view rest = "a=1; flag; b=2";
  EXPECT_EQ(next_cookie_pair(rest), "a=1");
  EXPECT_EQ(rest, " flag; b=2");
  EXPECT_EQ(next_cookie_pair(rest), "b=2");
  EXPECT_EQ(next_cookie_pair(rest), std::nullopt);
}

}  // namespace
}  // namespace tessary
