/*
 * Tests the built-in site rules, the merge that puts a user's rules before them,
 * `parse_rules_json` on its accepted forms and its error messages, and the saving and loading of
 * the user rules file. Rules go through `parse_rules_json` or `load_user_rules` to a `Rules`
 * value, then through `merge_builtin_rules` to the effective set, and back out through
 * `save_user_rules`, which writes the raw sites as sorted, indented JSON. The `RulesDir` fixture
 * gives each test a fresh temporary directory, and its `entries` lets a test check that no
 * leftover or temporary file stays behind.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "archiving/builtin_rules.h"
#include "archiving/rules_document.h"
#include "archiving/site_rules_files.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Site ids in rule order, for comparing order in one assertion.
std::vector<std::string> ids(const Rules& rules) {
  std::vector<std::string> out;
  for (const auto& s : rules.sites) out.push_back(s.id);
  return out;
}

// Members initialize in declaration order: `temp` creates the directory before `dir` refers to its
// path and `file` is built from `dir`. Moving `temp` below them would read a path that does not
// exist yet.
struct RulesDir : ::testing::Test {
  TempDir temp{"tessary-rules"};
  const fs::path& dir = temp.path();
  fs::path file = dir / "parser-rules.json";
  // Sorted because `directory_iterator` order is unspecified.
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Without a user file, the effective set is exactly the five built-in sites in this order, with
// document version 12 and the two interstitial hosts.
TEST(BuiltinRules, ReadsAsTheEffectiveSetWithoutUserFile) {
  const Rules rules = merge_builtin_rules(std::nullopt);
  EXPECT_EQ(ids(rules),
            (std::vector<std::string>{"x", "instagram", "xiaohongshu", "wechat", "weibo"}));
  EXPECT_EQ(rules.version, 12);
  EXPECT_EQ(rules.interstitial_hosts,
            (std::vector<std::string>{"visitor.passport.weibo.cn", "passport.weibo.com"}));
  EXPECT_TRUE(rules.imported_ids.empty());
  ASSERT_EQ(rules.raw_sites.size(), rules.sites.size());
  for (const auto& site : rules.sites) {
    // Built-in sites carry neither a name nor a per-site version.
    EXPECT_FALSE(site.name) << site.id;
    EXPECT_FALSE(site.version) << site.id;
  }
  // Keys the model does not read stay in the raw sites.
  EXPECT_EQ(rules.raw_sites[4]["textIsHTML"], true);
  EXPECT_EQ(rules.raw_sites[1]["authorAvatarSelectors"][0], "article header img");
  EXPECT_TRUE(rules.raw_sites[3].contains("authorAvatarHTMLPatterns"));
}

TEST(BuiltinRules, FieldsAsWritten) {
  const Rules rules = merge_builtin_rules(std::nullopt);
  // Index 2 is xiaohongshu by the order checked in the test above. Later indices here depend on
  // that order too.
  const SiteRule& xhs = rules.sites[2];
  EXPECT_EQ(xhs.stateVariable, "__INITIAL_STATE__");
  EXPECT_EQ(xhs.notePaths,
            (std::vector<std::string>{"noteData.data.noteData", "note.noteDetailMap.*.note"}));
  EXPECT_EQ(xhs.textRemovePatterns, (std::vector<std::string>{"\\[话题\\]"}));
  ASSERT_EQ(xhs.imageRewrites.size(), 2u);
  EXPECT_EQ(xhs.imageRewrites[0].pattern, xhs.imageRewrites[1].pattern);
  ASSERT_EQ(xhs.videoCandidates.size(), 3u);
  EXPECT_EQ(xhs.videoCandidates[0].template_, "https://sns-video-bd.xhscdn.com/$0");
  // The second video candidate was written with a null template, which reads as an empty optional.
  EXPECT_FALSE(xhs.videoCandidates[1].template_);
  const SiteRule& x = rules.sites[0];
  EXPECT_EQ(x.htmlImagePatterns[0],
            R"(\"media_url_https\"\s*:\s*\"(https?:\\?/\\?/pbs\.twimg\.com/media/[^\"\\]+)\")");
  EXPECT_EQ(x.authorNameTitlePattern, "^(.*?) on X:");
  EXPECT_TRUE(x.authorNameHTMLPatterns.empty());
  const SiteRule& weibo = rules.sites[4];
  EXPECT_EQ(weibo.hosts, (std::vector<std::string>{"m.weibo.cn", "weibo.com"}));
  EXPECT_EQ(weibo.stateVariable, "$render_data");
  EXPECT_EQ(weibo.videoCandidates.size(), 4u);
  EXPECT_EQ(rules.sites[3].authorNameHTMLPatterns[0],
            R"(var\s+nickname\s*=\s*(?:htmlDecode\()?["']([^"']+)["'])");
}

// User sites come before the built-ins, in reverse file order: a file with a then b yields b, a. A
// user id equal to a built-in one replaces it, so weibo moves to the front and appears once. A
// repeated id keeps one site but is listed once per entry in `imported_ids`, in file order.
TEST(MergeRules, UserSitesComeFirstLastEntryFirst) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::string> order;
    std::vector<std::string> imported;
  };
  const Case cases[] = {
      {"two new ids",
       R"({"sites":[{"id":"a","hosts":["a.com"]},{"id":"b"}]})",
       {"b", "a", "x", "instagram", "xiaohongshu", "wechat", "weibo"},
       {"a", "b"}},
      {"replaces a built-in id",
       R"({"sites":[{"id":"weibo","hosts":["weibo.com"]}]})",
       {"weibo", "x", "instagram", "xiaohongshu", "wechat"},
       {"weibo"}},
      {"a repeated id keeps the later entry",
       R"({"sites":[{"id":"a","name":"1"},{"id":"a","name":"2"}]})",
       {"a", "x", "instagram", "xiaohongshu", "wechat", "weibo"},
       {"a", "a"}},
  };
  for (const auto& c : cases) {
    auto user = parse_rules_json(c.file);
    ASSERT_TRUE(user) << c.name << ": " << user.error();
    const Rules merged = merge_builtin_rules(std::move(*user));
    EXPECT_EQ(ids(merged), c.order) << c.name;
    EXPECT_EQ(merged.imported_ids, c.imported) << c.name;
    // Every raw site lines up with the parsed site of the same index, checked here by id.
    EXPECT_EQ(merged.raw_sites.size(), merged.sites.size()) << c.name;
    for (std::size_t i = 0; i < merged.sites.size(); ++i) {
      EXPECT_EQ(merged.raw_sites[i]["id"], merged.sites[i].id) << c.name;
    }
  }
  // Dereferenced without a check because the loop above already asserted that this file parses.
  // The later of the two "a" entries is the one kept.
  auto repeated = merge_builtin_rules(*parse_rules_json(cases[2].file));
  EXPECT_EQ(repeated.sites[0].name, "2");
}

// The user's version and interstitial hosts are parsed (7 here) but ignored by the merge, which
// keeps the built-in 12 and the two built-in hosts.
TEST(MergeRules, UserVersionAndHostsAreDropped) {
  auto user = parse_rules_json(
      R"({"version":7,"interstitialHosts":["login.example.com"],"sites":[{"id":"a"}]})");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->version, 7);
  const Rules merged = merge_builtin_rules(std::move(*user));
  EXPECT_EQ(merged.version, 12);
  EXPECT_EQ(merged.interstitial_hosts.size(), 2u);
}

// A prefix ending in the full-width colon must be followed by a detail, so the message must be
// longer than it; any other prefix must be the whole message. Among the rejected cases, the
// version must be an integer within 64-bit range: 1.5, 1e3 and 9223372036854775808 (2^63) all
// fail. A null where a list or string belongs fails, and so does an array-form site ending in an
// extra "extra" element.
TEST(ParseRules, DocumentsAndErrors) {
  struct Case {
    const char* text;
    const char* error_prefix;  // nullptr: accepted
  };
  const Case cases[] = {
      {R"({"id":"a","hosts":["a.com"]})", nullptr},
      {R"({"id":"a","sites":[]})", nullptr},
      {R"({"sites":[{"id":"a","name":null,"version":null}]})", nullptr},
      {R"({"sites":[["a", "名字", 3, ["a.com"]]]})", nullptr},
      {R"({"sites":[{"imageRewrites":[["p","t"]],"videoCandidates":[["v", null]]}]})", nullptr},
      {R"([{"id":"a"}])", "JSON 中没有 sites 规则列表"},
      {R"({"name":"a"})", "JSON 中没有 sites 规则列表"},
      {R"("text")", "JSON 中没有 sites 规则列表"},
      {"not json", "不是有效的 JSON："},
      {R"({"sites":{}})", "规则格式不正确："},
      {R"({"id":"a","version":null})", "规则格式不正确："},
      {R"({"sites":[{"id":"a","version":1.5}]})", "规则格式不正确："},
      {R"({"sites":[{"id":"a","version":1e3}]})", "规则格式不正确："},
      {R"({"sites":[{"id":"a","version":9223372036854775808}]})", "规则格式不正确："},
      {R"({"sites":[{"id":"a","hosts":null}]})", "规则格式不正确："},
      {R"({"sites":[{"id":null}]})", "规则格式不正确："},
      {R"({"sites":[{"imageRewrites":[{"pattern":"p"}]}]})", "规则格式不正确："},
      {R"({"sites":[{"imageRewrites":[["p"]]}]})", "规则格式不正确："},
      {R"({"sites":[{"videoCandidates":[["p", null, null]]}]})", "规则格式不正确："},
      {R"({"sites":["a"]})", "规则格式不正确："},
      {R"({"sites":[[]], "version": null})", "规则格式不正确："},
      {R"({"sites":[["a",null,null,[],null,[],null,null,[],[],[],null,[],[],[],[],[],[],[],null,[],"extra"]]})",
       "规则格式不正确："},
  };
  for (const auto& c : cases) {
    auto r = parse_rules_json(c.text);
    if (!c.error_prefix) {
      EXPECT_TRUE(r) << c.text << ": " << r.error();
    } else {
      ASSERT_FALSE(r) << c.text;
      EXPECT_TRUE(r.error().starts_with(c.error_prefix)) << c.text << ": " << r.error();
      if (std::string_view(c.error_prefix).ends_with("：")) {
        EXPECT_GT(r.error().size(), std::string_view(c.error_prefix).size()) << c.text;
      } else {
        EXPECT_EQ(r.error(), c.error_prefix);
      }
    }
  }
  EXPECT_NE(parse_rules_json("{\n  \"sites\": [,]}").error().find("line 2"), std::string::npos);
}

// A top-level object with "id" and no "sites" is taken as a single site. The document version
// defaults to 1, and a "version" key sets both the document and the site version, as 5 shows.
TEST(ParseRules, SingleSiteObjectBecomesDocument) {
  auto r = parse_rules_json(R"({"id":"a","hosts":["a.com"]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->version, 1);
  ASSERT_EQ(r->raw_sites.size(), 1u);
  EXPECT_EQ(r->raw_sites[0].dump(), R"({"hosts":["a.com"],"id":"a"})");
  auto with_version = parse_rules_json(R"({"id":"a","version":5})");
  ASSERT_TRUE(with_version);
  EXPECT_EQ(with_version->version, 5);
  EXPECT_EQ(with_version->sites[0].version, 5);
  EXPECT_TRUE(r->imported_ids.empty());
}

// In the array form, positions fill id, name, version, hosts, stateVariable, then notePaths. Keys
// past the last given element, such as titlePath, stay unset.
TEST(ParseRules, ArrayFormFillsKeysInOrder) {
  auto r = parse_rules_json(R"({"sites":[["a", "名字", 3, ["a.com"], "__S__", ["n"]]]})");
  ASSERT_TRUE(r) << r.error();
  const SiteRule& s = r->sites[0];
  EXPECT_EQ(s.id, "a");
  EXPECT_EQ(s.name, "名字");
  EXPECT_EQ(s.version, 3);
  EXPECT_EQ(s.hosts, std::vector<std::string>{"a.com"});
  EXPECT_EQ(s.stateVariable, "__S__");
  EXPECT_EQ(s.notePaths, std::vector<std::string>{"n"});
  EXPECT_FALSE(s.titlePath);
}

// Names sort by raw bytes, not by letters: "Z" (0x5A) comes before "_" (0x5F), which comes before
// lowercase letters, and "é", whose UTF-8 starts with 0xC3, sorts last.
TEST(SortedJson, MembersInByteOrderOfNames) {
  auto r = parse_rules_json(
      R"({"version":3,"sites":[{"id":"a","hosts":["h"],"authorNameHTMLPatterns":[],"é":1,"Z":2,"_":0}]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->raw_sites[0].dump(),
            R"({"Z":2,"_":0,"authorNameHTMLPatterns":[],"hosts":["h"],"id":"a","é":1})");
}

// Two-space indentation, sorted keys, document version 1 and no final newline. The only entry left
// is the rules file itself, with no temporary file beside it.
TEST_F(RulesDir, SaveWritesTheIndentedForm) {
  SortedJson site = SortedJson::parse(R"({"id":"a","hosts":["a.com"]})");
  ASSERT_TRUE(save_user_rules(file, {site}));
  EXPECT_EQ(read_file_text(file),
            "{\n"
            "  \"sites\": [\n"
            "    {\n"
            "      \"hosts\": [\n"
            "        \"a.com\"\n"
            "      ],\n"
            "      \"id\": \"a\"\n"
            "    }\n"
            "  ],\n"
            "  \"version\": 1\n"
            "}");
  EXPECT_EQ(entries(), std::vector<std::string>{"parser-rules.json"});
}

// Non-ASCII text stays raw UTF-8 while quotes, backslashes, control bytes and newlines are
// escaped. Empty arrays and objects are written on one line.
TEST_F(RulesDir, SaveEscapesAndKeepsUnicode) {
  SortedJson site = SortedJson::parse(R"({"id":"中\"\\\u0001\n","empty":[],"o":{}})");
  ASSERT_TRUE(save_user_rules(file, {site}));
  const std::string text = read_file_text(file);
  EXPECT_NE(text.find(R"("id": "中\"\\\u0001\n")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("empty": [],)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("o": {})"), std::string::npos) << text;
}

// Saving the built-in raw sites and loading them back gives equal parsed and raw sites. The saved
// document carries version 1, not the built-in 12.
TEST_F(RulesDir, SaveThenLoadRoundTrips) {
  const Rules builtin = merge_builtin_rules(std::nullopt);
  ASSERT_TRUE(save_user_rules(file, builtin.raw_sites));
  auto loaded = load_user_rules(file);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->sites, builtin.sites);
  EXPECT_EQ(loaded->raw_sites, builtin.raw_sites);
  EXPECT_EQ(loaded->version, 1);
}

// An empty list removes the file; when there is no file to remove, the save still succeeds.
TEST_F(RulesDir, EmptyListDeletesTheFile) {
  EXPECT_TRUE(save_user_rules(file, {}));  // no file: still success
  write_file_text(file, R"({"sites":[{"id":"a"}]})");
  EXPECT_TRUE(save_user_rules(file, {}));
  EXPECT_FALSE(fs::exists(file));
}

// `load_user_rules` returns nothing for a missing file, text that is not JSON, a top-level array,
// a "sites" object, or an id holding the invalid UTF-8 byte 0xFF.
TEST_F(RulesDir, LoadGivesNothingForBadFiles) {
  EXPECT_FALSE(load_user_rules(file));
  for (const char* text :
       {"not json", "[]", R"({"sites":{}})", "{\"sites\":[{\"id\":\"\xff\"}]}"}) {
    write_file_text(file, text);
    EXPECT_FALSE(load_user_rules(file)) << text;
  }
  write_file_text(file, R"({"sites":[{"id":"a"}]})");
  EXPECT_TRUE(load_user_rules(file));
}

// A save over an unparseable file first moves it to ".invalid". A later broken file goes to
// ".invalid-2" instead of overwriting the first. This happens even when the new list is empty and
// the rules file is then removed.
TEST_F(RulesDir, InvalidExistingFileIsKeptAside) {
  write_file_text(file, "{ my half-written rules");
  SortedJson site = SortedJson::parse(R"({"id":"a"})");
  ASSERT_TRUE(save_user_rules(file, {site}));
  EXPECT_EQ(read_file_text(dir / "parser-rules.json.invalid"), "{ my half-written rules");
  EXPECT_TRUE(load_user_rules(file));
  // A second broken file does not replace the first one kept aside.
  write_file_text(file, "broken again");
  ASSERT_TRUE(save_user_rules(file, {}));
  EXPECT_EQ(read_file_text(dir / "parser-rules.json.invalid-2"), "broken again");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"parser-rules.json.invalid", "parser-rules.json.invalid-2"}));
}

// Permission checks do not stop root, so the read-only case runs only for other users. Permissions
// are restored before `ASSERT_FALSE`, so a failed assertion cannot leave a directory that TempDir
// cannot remove. Each failed save reports the system error text, leaves the old file byte for byte
// and leaves no other entry.
TEST_F(RulesDir, FailedWriteLeavesTheOldFileWhole) {
  SortedJson site = SortedJson::parse(R"({"id":"a"})");
  ASSERT_TRUE(save_user_rules(file, {site}));
  const std::string before = read_file_text(file);
  if (::geteuid() != 0) {
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    auto r = save_user_rules(file, {site, site});
    fs::permissions(dir, fs::perms::owner_all);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Permission denied");
  }
  auto missing_dir = save_user_rules(dir / "no-such-dir" / "parser-rules.json", {site});
  ASSERT_FALSE(missing_dir);
  EXPECT_EQ(missing_dir.error(), "No such file or directory");
  EXPECT_EQ(read_file_text(file), before);
  EXPECT_EQ(entries(), std::vector<std::string>{"parser-rules.json"});
}

}  // namespace
}  // namespace tessary
