/*
 * Checks that extract_note turns a saved page into a note's title, text, author, images, Live
 * Photos and video. Built-in rules run on fixture pages, while small inline JSON rules on
 * hand-made pages pin down one behaviour at a time: the script variable holding page state, note
 * paths, media merging, meta fallbacks and text cleanup. Other tests push hostile markup against
 * the HTML document's bounds and hostile patterns against the regex budget, whose clock can be
 * swapped so its cost is counted in ticks. The helpers load fixtures beside this source, look up a
 * built-in rule by id and parse a rule from JSON.
 */
#include "archiving/note_extraction.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archiving/html_document.h"
#include "archiving/rules_document.h"
#include "archiving/site_rules_files.h"
#include "support/file_text.h"

namespace tessary {
namespace {

// Resolves the name against the fixtures directory beside the path the compiler records for this
// source, so the lookup does not depend on the working directory.
std::string fixture(const std::string& name) {
  return read_file_text(std::filesystem::path(__FILE__).parent_path() / "fixtures" / name);
}

const SiteRule& builtin(std::string_view id) {
  // Built once and kept for the whole run, which is what lets builtin hand out references into it.
  static const Rules rules = merge_builtin_rules(std::nullopt);
  for (const auto& s : rules.sites) {
    if (s.id == id) return s;
  }
  // An unknown id throws instead of giving a null rule, so a renamed built-in rule fails the
  // calling test rather than running extract_note with no rule.
  throw std::runtime_error("no rule");
}

SiteRule rule_from(std::string_view json) {
  // read_site_rule gives either the rule or an error text; the error text becomes the exception
  // message, so a malformed inline rule names its problem in the failure.
  auto rule = read_site_rule(SortedJson::parse(json));
  if (!rule) throw std::runtime_error(rule.error());
  return *rule;
}

// Each built-in site test feeds a saved page, its URL and its host to extract_note with the rule
// of that id, then checks the fields the page supplies.
TEST(BuiltinSites, Xiaohongshu) {
  const auto n = extract_note("https://www.xiaohongshu.com/explore/6618abc", "www.xiaohongshu.com",
                              fixture("xiaohongshu.html"), &builtin("xiaohongshu"));
  EXPECT_EQ(n.final_url, "https://www.xiaohongshu.com/explore/6618abc");
  EXPECT_EQ(n.title, "周末去杭州西湖骑行");
  EXPECT_EQ(n.text, "春天的西湖太美了 #杭州# #骑行#\n路线：断桥 → 白堤 → 苏堤\n全程大约 10 公里");
  EXPECT_EQ(n.author, "小鹿爱旅行");
  // "livePhoto": false is a still image; the element with only "url" is still found.
  EXPECT_EQ(n.images, (std::vector<std::string>{
                          "https://ci.xiaohongshu.com/1040g008311abc?imageView2/format/jpg",
                          "https://ci.xiaohongshu.com/1040g008311ghi?imageView2/format/jpg"}));
  // ASSERT rather than EXPECT, so the test stops before indexing an empty list below.
  ASSERT_EQ(n.live_photos.size(), 1u);
  EXPECT_EQ(n.live_photos[0].image,
            "https://ci.xiaohongshu.com/1040g008311def?imageView2/format/jpg");
  EXPECT_EQ(n.live_photos[0].video,
            "https://sns-video-bd.xhscdn.com/stream/110/258/01e6live_258.mp4");
  EXPECT_FALSE(n.video);  // "video": undefined reads as null
}

TEST(BuiltinSites, Wechat) {
  const auto n = extract_note("https://mp.weixin.qq.com/s/abc", "mp.weixin.qq.com",
                              fixture("wechat.html"), &builtin("wechat"));
  EXPECT_EQ(n.title, "春日读书清单｜十本值得慢慢读的书");
  // The place and date line at the end is removed by the rule's pattern.
  EXPECT_EQ(n.text,
            "春天适合读书。\n\n第一本：《额尔古纳河右岸》\n\n第二本：《长安的荔枝》 值得 一读");
  EXPECT_EQ(n.author, "书房小记");
  EXPECT_EQ(n.images, std::vector<std::string>{
                          "https://mmbiz.qpic.cn/mmbiz_jpg/abc123/0?wx_fmt=jpeg&from=appmsg"});
  ASSERT_EQ(n.live_photos.size(), 1u);
  EXPECT_EQ(n.live_photos[0].image, "https://mmbiz.qpic.cn/mmbiz_jpg/live456/0?wx_fmt=jpeg");
  EXPECT_EQ(n.live_photos[0].video,
            "https://mpvideo.qpic.cn/0bc3live456.f0.mp4?dis_k=abc&dis_t=1712");
}

TEST(BuiltinSites, X) {
  const auto n =
      extract_note("https://x.com/janedoe/status/1", "x.com", fixture("x.html"), &builtin("x"));
  EXPECT_EQ(n.title, "Jane Doe on X: \"Sunset over the bay tonight 🌅 #photography\" / X");
  EXPECT_EQ(n.text, "Sunset over the bay tonight 🌅\nShot on a rainy evening. #photography");
  EXPECT_EQ(n.author, "Jane Doe");
  // Both script media and the og:image meta rewrite to the original size; the duplicate is dropped.
  EXPECT_EQ(n.images, (std::vector<std::string>{
                          "https://pbs.twimg.com/media/GAbCdEfXkAA1x2y.jpg?name=orig",
                          "https://pbs.twimg.com/media/GAbCdEgXsAAzz9Q.png?name=orig",
                          "https://pbs.twimg.com/media/GAbCdEfXkAA1x2y?format=jpg&name=orig"}));
}

TEST(BuiltinSites, Instagram) {
  const auto n = extract_note("https://www.instagram.com/p/C5abcdEFgh/", "www.instagram.com",
                              fixture("instagram.html"), &builtin("instagram"));
  EXPECT_EQ(n.title, "Travel Notes on Instagram: \"Morning light in Lisbon.\"");
  EXPECT_EQ(n.author, "travelnotes");  // from the header link's span, trimmed by the selector text
  EXPECT_EQ(n.images.size(), 3u);
  EXPECT_TRUE(n.live_photos.empty());
}

TEST(BuiltinSites, Weibo) {
  const auto n = extract_note("https://m.weibo.cn/detail/5012345678901234", "m.weibo.cn",
                              fixture("weibo.html"), &builtin("weibo"));
  EXPECT_EQ(n.text, "今天的晚霞太好看了 分享给大家 #晚霞#");
  EXPECT_EQ(n.title, "微博正文 - 微博HTML5版");  // no title path: the page's title element
  EXPECT_EQ(n.author, "晚霞收集者");
  EXPECT_EQ(n.images, (std::vector<std::string>{"https://wx1.sinaimg.cn/large/006abc.jpg",
                                                "https://wx1.sinaimg.cn/orj360/006def.jpg"}));
  EXPECT_EQ(n.video, "https://f.video.weibocdn.com/o0/720p.mp4?label=mp4_720p");
}

TEST(StateVariable, Table) {
  struct Case {
    const char* name;
    const char* page;
    const char* expected;  // dump, nullptr: none
  };
  // The rows show the reading rules. A comparison 'S ==' is passed over for a later real
  // assignment. Space and line breaks may come before '='. The value must end inside a closed
  // script element. Every 'undefined' turns into null, even inside a string. Trailing semicolons
  // are dropped. A value that is not JSON gives nothing. In the last row the first assignment
  // decides: 'oops' fails, and the later valid one is never tried.
  const Case cases[] = {
      {"comparison first, assignment later",
       "<script>if (S == null) {}</script><script>S = {\"a\":1};</script>", R"({"a":1})"},
      {"white space and a line break before =", "<script>S \n  = {\"a\":2}</script>", R"({"a":2})"},
      {"no closing script tag", "<script>S = {\"a\":3};", nullptr},
      {"undefined becomes null everywhere",
       "<script>S = {\"a\":undefined,\"b\":\"x undefined y\"};;;</script>",
       R"({"a":null,"b":"x null y"})"},
      {"not JSON", "<script>S = [{\"a\":1}][0] || {};</script>", nullptr},
      {"name only", "<p>S</p>", nullptr},
      {"name at the very end", "S", nullptr},
      {"==, then end of page", "S ==", nullptr},
      {"first suitable occurrence decides",
       "<script>S = oops</script><script>S = {\"a\":4}</script>", nullptr},
  };
  for (const auto& c : cases) {
    const auto state = read_state_variable(c.page, "S");
    if (!c.expected) {
      EXPECT_FALSE(state) << c.name;
    } else {
      ASSERT_TRUE(state) << c.name;
      // Comparing the dump checks the parsed value exactly, including the null put in for
      // undefined.
      EXPECT_EQ(state->dump(), c.expected) << c.name;
    }
  }
}

TEST(ExtractNote, FirstNotePathResolvingToNullEndsTheSearch) {
  // notePaths are tried in order. 'a' exists but holds null, and that ends the search. So the full
  // note under 'b' is never read, and every field falls back to what the page itself offers.
  const SiteRule rule = rule_from(
      R"({"stateVariable":"S","notePaths":["a","b"],"titlePath":"t","textPath":"d",
          "authorNamePaths":["u"],"imageListPath":"i","imageURLPaths":["url"]})");
  const auto n = extract_note("u", "h",
                              R"(<title>Page</title><script>S = {"a":null,"b":{"t":"T","d":"D",
                              "u":"U","i":[{"url":"https://img/1"}]}}</script>)",
                              &rule);
  // With no note, the title comes from the page's title element.
  EXPECT_EQ(n.title, "Page");
  EXPECT_EQ(n.text, "");  // the text falls back to description metas only
  EXPECT_FALSE(n.author);
  EXPECT_TRUE(n.images.empty());
}

TEST(ExtractNote, ImageElementsAndLivePhotos) {
  // A Live Photo pattern captures an image URL and a video URL as two groups; an image pattern
  // captures one URL.
  const SiteRule rule = rule_from(R"({"stateVariable":"S","imageListPath":"i",
      "imageURLPaths":["url"],
      "htmlLivePhotoPatterns":["live\\('([^']+)','([^']+)'[)]"],
      "htmlImagePatterns":["img\\('([^']+)'[)]"]})");
  const std::string page = R"(<script>S = {"i":[
      {"stream":{"h264":[{"masterUrl":"https://v/skip.mp4"}]}},
      {"url":"https://i/still","livePhoto":false,"stream":{"h264":[{"masterUrl":"https://v/0.mp4"}]}},
      {"url":"https://i/live1","livePhoto":true,"stream":{"h265":[{"masterUrl":"https://v/1.mp4"}]}},
      {"url":"https://i/live2","stream":{"h264":[{"backupUrls":["https://v/2.mp4"]}]}}
    ]}</script><script>live('https://i/live1','https://v/other.mp4'); live('https://i/live3','https://v/3.mp4');
    img('https://i/live3'); img('https://i/plain');</script>)";
  const auto n = extract_note("u", "h", page, &rule);
  // The first list element has no url and is skipped despite its stream. 'still' is marked
  // livePhoto false, so its stream is ignored. 'live1' is marked true and takes its h265
  // masterUrl. 'live2' has no flag but a backupUrls entry, which makes it a Live Photo. From the
  // page, live('live1', ...) adds nothing since live1 is known, live3 is added, img('live3') is
  // left out as a Live Photo image, and only 'plain' joins the images.
  EXPECT_EQ(n.images, (std::vector<std::string>{"https://i/still", "https://i/plain"}));
  EXPECT_EQ(n.live_photos, (std::vector<LivePhoto>{{"https://i/live1", "https://v/1.mp4"},
                                                   {"https://i/live2", "https://v/2.mp4"},
                                                   {"https://i/live3", "https://v/3.mp4"}}));
}

TEST(ExtractNote, OgImageOnlyWithoutMedia) {
  const std::string meta =
      R"(<meta property="og:image" content=" http://cdn/og.jpg?a=1&amp;b=2 ">)";
  // The rewrite pattern matches any URL, so an unchanged URL below shows the og:image fallback was
  // not rewritten here.
  const SiteRule rewriting =
      rule_from(R"({"imageRewrites":[{"pattern":".*","template":"rewritten"}]})");
  // With no other media the og:image meta is used: trimmed, moved from http to https and with
  // &amp; decoded.
  auto bare = extract_note("u", "h", meta, &rewriting);
  EXPECT_EQ(bare.images, std::vector<std::string>{"https://cdn/og.jpg?a=1&b=2"});  // no rewrite
  const SiteRule with_media = rule_from(R"({"htmlImagePatterns":["src='([^']+)'"]})");
  // Once a pattern finds media, the og:image meta is left out.
  auto media = extract_note("u", "h", meta + "<i src='https://cdn/a.jpg'>", &with_media);
  EXPECT_EQ(media.images, std::vector<std::string>{"https://cdn/a.jpg"});
}

TEST(ExtractNote, NoRuleUsesMetaAndCleanup) {
  const auto n = extract_note(
      "u", "h",
      R"(<meta name="description" content="a &amp;lt; b"><meta property="og:title" content="  T  &lt;b&gt;x&lt;/b&gt; ">)",
      nullptr);
  // Without a rule only metas are read. The og:title is decoded, stripped of the tags that
  // decoding yields and trimmed, with inner space collapsed, so '  T  <b>x</b> ' becomes 'T x'.
  // The description was escaped twice and still comes out as 'a < b'.
  EXPECT_EQ(n.title, "T x");
  EXPECT_EQ(n.text, "a < b");
  EXPECT_FALSE(n.author);
}

TEST(ExtractNote, TitleFromText) {
  const SiteRule rule = rule_from(R"({"stateVariable":"S","textPath":"d"})");
  // With no titlePath the title is taken from the text, and two short lines are kept whole.
  auto two_lines = extract_note("u", "h", R"(<script>S = {"d":"one\ntwo"}</script>)", &rule);
  EXPECT_EQ(two_lines.title, "one\ntwo");
  // Fifty CJK characters with spaces around them: the title is trimmed and cut to its first forty
  // characters.
  auto long_text = extract_note(
      "u", "h",
      R"(<script>S = {"d":"  一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十 "}</script>)",
      &rule);
  EXPECT_EQ(long_text.title,
            "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十");
}

TEST(ExtractNote, RemovePatternsApplyToTitleAndText) {
  // '(a+)+$' cannot match a run of a's that ends in 'b', and the expected text shows it leaves the
  // text as it was. Meanwhile '[话题]' is removed from both title and text.
  const SiteRule rule = rule_from(R"({"stateVariable":"S","titlePath":"t","textPath":"d",
      "textRemovePatterns":["\\[话题\\]", "(a+)+$"]})");
  const auto n = extract_note(
      "u", "h",
      R"(<script>S = {"t":"标题[话题]","d":"正文[话题] aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"}</script>)",
      &rule);
  EXPECT_EQ(n.title, "标题");
  EXPECT_EQ(n.text, "正文 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab");
}

TEST(ExtractNote, CatastrophicUserPatternOnALongPage) {
  std::string page = "<html><body><p>" + std::string(300000, 'a') + "!</p></body></html>";
  const SiteRule rule = rule_from(R"J({"htmlImagePatterns":["(a+)+$", "(<p>)"],
      "authorNameHTMLPatterns":["(a+)+$"], "textRemovePatterns":["(a+)+b"],
      "textSelectors":["p"]
})J");
  // The paragraph holds 300000 a's and a '!', and the patterns nest repetition. The second image
  // pattern still yields its '<p>' capture, and the author pattern yields none. The remove pattern
  // leaves all 300001 characters of the text.
  const auto n = extract_note("u", "h", page, &rule);
  EXPECT_EQ(n.images, std::vector<std::string>{"<p>"});
  EXPECT_FALSE(n.author);
  EXPECT_EQ(n.text.size(), 300001u);
}

// Reserves the full size first so the large test pages are built without regrowing.
std::string repeated(std::string_view piece, int times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ExtractNote, DeeplyNestedPage) {
  // Far deeper than the parser keeps: the nest is cut, its words and what follows it are not.
  constexpr int kDepth = 100000;
  const std::string page = R"(<html><head><meta property="og:title" content="Deep title"></head>)"
                           "<body>" +
                           repeated("<div class=\"level\">", kDepth) +
                           "<p class=\"deepest\">deep words</p>" + repeated("</div>", kDepth) +
                           "<p class=\"after\">after the nest</p></body></html>";
  const SiteRule rule =
      rule_from(R"({"textSelectors":["div"], "authorNameSelectors":["body > p.after"]})");
  // 'div' selects the cut nest, whose text is still the deep words. 'body > p.after' still finds
  // the paragraph as a direct child of body, so the cut does not swallow what follows.
  const auto n = extract_note("u", "h", page, &rule);
  EXPECT_EQ(n.title, "Deep title");
  EXPECT_EQ(n.text, "deep words");
  EXPECT_EQ(n.author, "after the nest");
  // Without a rule the title still comes from og:title in the head.
  EXPECT_EQ(extract_note("u", "h", page, nullptr).title, "Deep title");
}

TEST(ExtractNote, HostileMarkupKeepsItsText) {
  struct Case {
    std::string_view what;
    std::string page;
    std::string_view selector;
    std::string text;
  };
  // Each page pushes one parser bound: stray end tags inside a text, text moved in front of a
  // table, thousands of open formatting elements, and thousands of nested cells. Each expected
  // text is what the selected element gives once line breaks are removed.
  const Case cases[] = {
      {"many stray end tags inside a text", "<p>" + repeated("w</span>", 5000) + "</p>", "p",
       repeated("w", 5000)},
      {"text of a table cell put before the table",
       "<div><table>" + repeated("w</q>", 5000) + "<tr><td>cell</td></tr></table></div>", "div",
       repeated("w", 5000) + "cell"},
      {"unclosed formatting elements", repeated("<b class=\"x\">", 5000) + "bold end", "body",
       "bold end"},
      {"nested table cells", repeated("<table><tr><td>", 5000) + "cell end", "body", "cell end"},
  };
  for (const Case& c : cases) {
    // The rule selects text by c.selector alone.
    const SiteRule rule = rule_from(R"({"textSelectors":[")" + std::string(c.selector) + R"("]})");
    std::string text = extract_note("u", "h", c.page, &rule).text;
    std::erase(text, '\n');  // a long run of text may come in several pieces
    EXPECT_EQ(text, c.text) << c.what;
  }
  // Below the bounds nothing changes: the pieces stay one text.
  const SiteRule p_text = rule_from(R"({"textSelectors":["p"]})");
  // The text is 'a' plus fourteen appended pieces, below the sixteen that end a text node. So the
  // text comes back as one piece with no line break to remove.
  EXPECT_EQ(
      extract_note("u", "h", "<p>a</span>b</i>c" + repeated("</q>d", 12) + "</p>", &p_text).text,
      "abc" + repeated("d", 12));
}

TEST(HtmlDocumentBounds, WhatAHostilePageKeeps) {
  // html and body, then divs until 512 elements are open.
  const HtmlDocument nest(repeated("<div>", 2000) + "x" + repeated("</div>", 2000));
  // Of the 512 open places, html and body take two, leaving 510 of the 2000 divs.
  EXPECT_EQ(nest.select("div")->size(), 510u);
  // Formatting elements (each one different) stop at 64 waiting in the builder's list.
  std::string formatting;
  // 2000 b elements are opened, yet only 64 reach the document.
  for (int i = 0; i < 2000; ++i) formatting += "<b id=\"" + std::to_string(i) + "\">";
  const HtmlDocument bold(formatting + "x");
  EXPECT_EQ(bold.select("b")->size(), 64u);
  // A text node ends after 16 appended pieces.
  const HtmlDocument stray("<p>" + repeated("w</span>", 17 * 3) + "</p>");
  const auto p = stray.select("p");
  ASSERT_EQ(p->size(), 1u);
  // The 51 'w' pieces are split at the stray end tags. The first piece plus 16 appended makes 17
  // per node, so there are three nodes of 17.
  EXPECT_EQ(p->front().text_nodes(), (std::vector<std::string_view>{
                                         repeated("w", 17), repeated("w", 17), repeated("w", 17)}));
}

TEST(ExtractNote, EveryPatternOfTheRuleOnAPageDrawsOnOneBudget) {
  // A clock that moves one tick each time it is read: searches read it as they start and end and
  // at every 8th start position tried, so the ticks count the engine's work, whatever the machine.
  constexpr std::int64_t kAllowance = 1000;
  const std::string hostile = "(?:a|aa)+$";
  // Trying every start position in the runs of "a" takes some 4000 ticks for each pattern.
  const std::string runs_page =
      "x1 x2 x3 x4 x5 x6 x7 x8 x9 x10 " + repeated(std::string(16, 'a') + " ", 2000);
  const std::string long_url = std::string(400, 'a') + "!";
  const std::string urls_page = repeated("src=\"" + long_url + "\" ", 200);
  // Makes n copies of one pattern.
  auto several = [](int n, const std::string& pattern) {
    return std::vector<std::string>(static_cast<std::size_t>(n), pattern);
  };
  std::vector<std::string> variants;
  // Each variant is the hostile alternation or one distinct word, x1 to x10; all ten words sit at
  // the start of runs_page.
  for (int n = 1; n <= 10; ++n) variants.push_back(hostile + "|(x" + std::to_string(n) + ")\\b");
  struct Case {
    const char* name;
    std::string page;
    SiteRule rule;
    std::vector<std::string> images;  // what was found before the budget ran out
  };
  std::vector<Case> cases(4);
  // The first variant matches x1 before it reaches the runs of a. The budget runs out before any
  // later variant reports its word.
  cases[0] = {"ten variants", runs_page, {}, {"x1"}};
  cases[0].rule.htmlImagePatterns = variants;
  cases[1] = {"ten entries", runs_page, {}, {}};
  cases[1].rule.htmlImagePatterns = several(10, hostile);
  // The author and Live Photo patterns draw on the budget first. So the image patterns find
  // nothing, though variants[0] alone finds x1 in the first case.
  cases[2] = {"author, Live Photo and image patterns", runs_page, {}, {}};
  cases[2].rule.authorNameHTMLPatterns = several(4, hostile);
  cases[2].rule.htmlLivePhotoPatterns = several(3, hostile + "|(x1)(x)");
  cases[2].rule.htmlImagePatterns = several(3, variants[0]);
  // Each of the 200 image URLs found goes through ten rewrites that try all its positions.
  cases[3] = {"rewrites of every image found", urls_page, {}, {long_url}};
  cases[3].rule.htmlImagePatterns = {"src=\"([^\"]+)\""};
  cases[3].rule.imageRewrites = std::vector<Rewrite>(10, Rewrite{"a+$", "never"});
  for (const Case& c : cases) {
    // A fresh tick count per case; the lambda below is the clock, moving one tick per read.
    std::int64_t ticks = 0;
    RegexBudget budget(std::chrono::nanoseconds(kAllowance),
                       [&] { return std::chrono::nanoseconds(++ticks); });
    // The budget is passed explicitly here; the other tests call extract_note without one.
    const auto n = extract_note("u", "h", c.page, &c.rule, budget);
    EXPECT_TRUE(budget.spent()) << c.name;
    // One budget, and the reading that starts each search, which is not charged to it.
    EXPECT_LE(ticks, kAllowance + kAllowance / 10) << c.name;
    EXPECT_EQ(n.images, c.images) << c.name;
  }
}

}  // namespace
}  // namespace tessary
