#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "archiving/pattern_text.h"
#include "archiving/text_cleanup.h"
#include "archiving/url_text.h"
#include "common/regex.h"

namespace tessary {
namespace {

TEST(UnescapeJs, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(http:\/\/img.example.com\/a.jpg?x=1\x26amp;y=2)",
       "https://img.example.com/a.jpg?x=1&y=2"},
      {R"(https:\u002F\u002Fa.com\u002Fb\x26c&amp;d)", "https://a.com/b&c&d"},
      {"HTTP://A.com/x", "HTTP://A.com/x"},
      {" http://a.com", " http://a.com"},
      {"&amp;amp;", "&amp;"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(unescape_js(in), out) << in;
}

TEST(ApplyRewrites, Table) {
  struct Case {
    const char* name;
    std::vector<Rewrite> rewrites;
    const char* url;
    const char* expected;
  };
  const Case cases[] = {
      {"middle match loses the rest", {{"b(c)d", "[$1]"}}, "abcde", "[c]"},
      {"$0 keeps the match", {{"b(c)d", "<$0>"}}, "abcde", "<bcd>"},
      {"bad first pattern is skipped", {{"(", "no"}, {"a", "yes"}}, "abc", "yes"},
      {"group that took no part", {{"a(x)?b", "[$1]"}}, "ab", "[]"},
      {"no match keeps the url", {{"zzz", "no"}}, "abc", "abc"},
      {"first matching rewrite wins", {{"a", "1"}, {"a", "2"}}, "abc", "1"},
      {"$10 with ten groups", {{"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "$10-$1"}}, "abcdefghij", "j-a"},
      {"$10 with one group", {{"(a)", "$10"}}, "a", "a0"},
      {"unknown group stays", {{"(a)", "$2$1"}}, "a", "$2a"},
      {"no brace or double dollar meaning", {{"(a)", "${1}$$1"}}, "a", "${1}$a"},
      {"x media url",
       {{R"(https?://pbs\.twimg\.com/media/([^?\"\\]+)\?format=([^&\"\\]+)(?:&[^\"\\]*)?)",
         "https://pbs.twimg.com/media/$1?format=$2&name=orig"}},
       "https://pbs.twimg.com/media/Abc?format=jpg&name=small",
       "https://pbs.twimg.com/media/Abc?format=jpg&name=orig"},
  };
  RegexBudget budget;
  for (const auto& c : cases) {
    EXPECT_EQ(apply_rewrites(c.rewrites, c.url, budget), c.expected) << c.name;
  }
}

TEST(UniqueTexts, DropsEmptyAndRepeated) {
  UniqueTexts texts;
  EXPECT_TRUE(texts.add("a"));
  EXPECT_FALSE(texts.add(""));
  EXPECT_FALSE(texts.add("a"));
  EXPECT_TRUE(texts.add("A"));
  EXPECT_TRUE(texts.add("b"));
  EXPECT_TRUE(texts.contains("A"));
  EXPECT_FALSE(texts.contains(""));
  EXPECT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts.take(), (std::vector<std::string>{"a", "A", "b"}));
  EXPECT_FALSE(texts.contains("a"));
  EXPECT_EQ(texts.size(), 0u);
}

// Texts short enough to sit inside their string object stay where the set finds them while the
// list grows past many reallocations of a vector.
TEST(UniqueTexts, ManyShortAndLongTexts) {
  UniqueTexts texts;
  std::vector<std::string> expected;
  for (int n = 0; n < 5000; ++n) {
    std::string text = n % 2 ? std::to_string(n) : "https://img.example/" + std::to_string(n);
    EXPECT_TRUE(texts.add(text));
    EXPECT_FALSE(texts.add(text));
    expected.push_back(std::move(text));
  }
  for (const std::string& text : expected) EXPECT_TRUE(texts.contains(text)) << text;
  EXPECT_EQ(texts.take(), expected);
}

TEST(DecodeEntities, OnePassEach) {
  EXPECT_EQ(decode_entities("&amp;lt;"), "&lt;");
  EXPECT_EQ(decode_entities("&lt;b&gt; &quot;q&quot; &#39;s&#x27; a&nbsp;b &copy;"),
            "<b> \"q\" 's' a b &copy;");
}

TEST(HtmlToText, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"&amp;lt;", "<"},
      {"<p>one</p><p>two</p>", "one two"},
      {"a<br>b<br/>c&lt;br&gt;d<BR>e<br />f", "a\nb\nc\nd e f"},
      {R"(line\nnext\x0athird \x26amp; more)", "line\nnext\nthird & more"},
      {R"(a\u002Fb)", "a/b"},
      {"x < y", "x < y"},
      {"<a href=\"/x\">link</a>  text\n\n\n\nafter", "link text\n\nafter"},
      {"&lt;script&gt;", ""},  // decoded, then removed as a tag
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(html_to_text(in), out) << in;
}

TEST(NormalizeLines, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"a  b\t\tc\xC2\xA0\xC2\xA0"
       "d",
       "a b c d"},
      {"a\n\n\n\nb", "a\n\nb"},
      {"\n\n  a\r\nb \n\n", "a\nb"},
      {"a\xE3\x80\x80\xE3\x80\x80"
       "b",
       "a\xE3\x80\x80\xE3\x80\x80"
       "b"},  // ideographic space stays
      {"a\rb", "a\rb"},
      {"", ""},
      {"\xE3\x80\x80"
       "a"
       "\xE3\x80\x80",
       "a"},  // trimmed as Unicode white space
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_lines(in), out) << in;
}

TEST(RemovePatterns, InOrderSkippingBadOnes) {
  RegexBudget budget;
  EXPECT_EQ(remove_patterns("a1b22c", {"\\d", "(", "b"}, budget), "ac");
  EXPECT_EQ(remove_patterns("话题[话题] 内容[话题]", {"\\[话题\\]"}, budget), "话题 内容");
  // A pattern that matches the empty string deletes nothing and does not loop.
  EXPECT_EQ(remove_patterns("abc", {"x*"}, budget), "abc");
  EXPECT_EQ(remove_patterns("文字", {"(?=.)"}, budget), "文字");
  // "$" is the very end of the text, not before a final line break.
  EXPECT_EQ(remove_patterns("ab\n", {"b$"}, budget), "ab\n");
  EXPECT_EQ(remove_patterns("ab", {"b$"}, budget), "a");
}

TEST(RemovePatterns, WechatDateTail) {
  RegexBudget budget;
  const std::string pattern =
      R"(\s*(?:[^\s,，]{1,8}\s*[,，]\s*)?(?:刚刚|\d+\s*(?:分钟|小时|天)前|(?:昨天|前天|今天)(?:\s*\d{1,2}:\d{2})?|\d{1,2}月\d{1,2}日(?:\s*\d{1,2}:\d{2})?|\d{4}年\d{1,2}月\d{1,2}日(?:\s*\d{1,2}:\d{2})?)\s*[,，]?\s*$)";
  EXPECT_EQ(remove_patterns("文章正文。\n北京，2024年3月5日 10:30", {pattern}, budget),
            "文章正文。");
  EXPECT_EQ(remove_patterns("正文 3小时前", {pattern}, budget), "正文");
  EXPECT_EQ(remove_patterns("2024年3月5日 是开始", {pattern}, budget), "2024年3月5日 是开始");
}

// A thread of a busy machine waits for a processor in the middle of its searches: the wait is not
// the engine's work and is not charged.
TEST(RegexBudget, TimeTheSearchingThreadSpendsWaitingIsNotCharged) {
  RegexBudget budget(std::chrono::milliseconds(50));
  ASSERT_TRUE(budget.begin_search());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  budget.end_search();
  EXPECT_TRUE(budget.begin_search());
  budget.end_search();
  EXPECT_FALSE(budget.spent());
}

TEST(RegexFirstCapture, Table) {
  RegexBudget budget;
  EXPECT_EQ(regex_first_capture({"(", "name=(\\w+)"}, "x name=alice name=bob", budget), "alice");
  EXPECT_EQ(regex_first_capture({"a(b)?", "(c)"}, "a c", budget),
            "c");  // group 1 absent: next pattern
  EXPECT_EQ(regex_first_capture({"n=( *)", "(z)"}, "n=  , z", budget), "z");  // blank: next pattern
  EXPECT_EQ(regex_first_capture({"x=([^,]*)"}, "x= , x=3", budget),
            std::nullopt);  // only the first match
  EXPECT_EQ(regex_first_capture({"^(.*?) on X:"}, "  Jane Doe  on X: hi", budget), "Jane Doe");
  EXPECT_EQ(regex_first_capture({"abc"}, "abc", budget), std::nullopt);  // no group 1
  EXPECT_EQ(regex_first_capture({"(\\p{Han}+)"}, "abc 中文 def", budget), "中文");
}

TEST(Regex, EmptyMatchesAdvanceByOneCharacter) {
  const auto regex = Regex::compile("x*");
  ASSERT_TRUE(regex);
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  regex->for_each("a中xxb", [&](const RegexMatch& m) {
    spans.emplace_back(m.start(), m.end());
    return true;
  });
  // Empty at 0, empty at 1 (before 中), "xx" at 4..6, then the empty match at 6 is passed over,
  // empty at 7 (the end).
  EXPECT_EQ(spans,
            (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {1, 1}, {4, 6}, {7, 7}}));
  EXPECT_EQ(regex->replace_all("a中xxb", "-"), "-a-中-b-");
}

TEST(Regex, CatastrophicPatternGivesUpWithinTheLimit) {
  // A user's "(a+)+$" on a long run of "a" that does not end the text backtracks exponentially;
  // the match limit stops it and the text is left as it was.
  std::string page(200000, 'a');
  page += "b";
  const auto regex = Regex::compile_for("(a+)+$", page);
  ASSERT_TRUE(regex);
  bool gave_up = false;
  EXPECT_FALSE(regex->find(page, &gave_up));
  EXPECT_TRUE(gave_up);
  EXPECT_EQ(regex->for_each(page, [](const RegexMatch&) { return true; }), ScanEnd::EngineGaveUp);
  RegexBudget budget;
  EXPECT_EQ(remove_patterns(page, {"(a+)+$", "b"}, budget), std::string(200000, 'a'));
  EXPECT_EQ(regex_first_capture({"(a+)+$", "(b)"}, page, budget), "b");
  // The interpreter (short subject, no JIT) is bounded too.
  const std::string short_page = std::string(40, 'a') + "b";
  EXPECT_EQ(remove_patterns(short_page, {"(a+)+$"}, budget), short_page);
}

TEST(Regex, OneScanOfAPageHasOneBudgetAcrossItsStartPositions) {
  // No start position reaches the engine's limit, but every one in the runs of "a" costs it
  // thousands of steps: without a budget for the whole scan this page takes minutes.
  std::string page = "x1 x2 x3 ";
  for (int i = 0; i < 8000; ++i) page += std::string(24, 'a') + ' ';
  const auto regex = Regex::compile_for(R"(x\d|(?:a|aa)+$)", page);
  ASSERT_TRUE(regex);
  std::vector<std::string> found;
  EXPECT_EQ(regex->for_each(page,
                            [&](const RegexMatch& m) {
                              found.emplace_back(*m.group(0));
                              return true;
                            }),
            ScanEnd::EngineGaveUp);
  EXPECT_EQ(found, (std::vector<std::string>{"x1", "x2", "x3"}));
  bool gave_up = false;
  EXPECT_FALSE(regex->find(std::string_view(page).substr(9), &gave_up));
  EXPECT_TRUE(gave_up);
}

TEST(Regex, PatternsMeanTheSameUnderTheBudget) {
  struct Case {
    const char* pattern;
    const char* subject;
    const char* first_match;  // group 0, or the last group when `group` is set
    std::uint32_t group = 0;
  };
  const Case cases[] = {
      {"(*UTF)(*LIMIT_MATCH=1000)b+", "abbc", "bb"},
      {"(*LF)^b", "a\nb", ""},
      {"a|b", "cb", "b"},
      {"(?i)A(b)(c)", "xabc", "c", 2},
      {R"(a\Q)+)", "a)+", "a)+"},
      {"(?x) a  b # a comment that runs to the end", "ab", "ab"},
      {R"((?<n>a)\k<n>)", "baa", "aa"},
      {"(?:x(?R)?y)", "xxyy", "xxyy"},
  };
  for (const Case& c : cases) {
    const auto regex = Regex::compile(c.pattern);
    ASSERT_TRUE(regex) << c.pattern;
    const auto match = regex->find(c.subject);
    if (std::string_view(c.first_match).empty()) {
      EXPECT_FALSE(match) << c.pattern;
      continue;
    }
    ASSERT_TRUE(match) << c.pattern;
    EXPECT_EQ(match->group(c.group), c.first_match) << c.pattern;
  }
}

TEST(Regex, BadPatternsAndInvalidUtf8) {
  EXPECT_FALSE(Regex::compile("("));
  EXPECT_FALSE(Regex::compile("\xff"));
  EXPECT_FALSE(Regex::compile("a(?<=a+)b"));  // unbounded look-behind
  const auto regex = Regex::compile("b+");
  ASSERT_TRUE(regex);
  EXPECT_EQ(regex->replace_all("a\xff"
                               "bb\xfe",
                               "-"),
            "a\xff-\xfe");
}

}  // namespace
}  // namespace tessary
