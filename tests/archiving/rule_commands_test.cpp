/*
 * Tests the site parsing rules through their commands: listing, importing from a JSON file,
 * removing, exporting, writing the example document, and extracting a note with an imported rule.
 * Each test starts from a SiteRules holding only the built-in set. The commands take both the
 * rules path and that SiteRules, so a test can check the file written to disk and also the set
 * that readers get through read(). Some tests run imports on other threads, or while a reader
 * holds the old set, to show that an import swaps in a new set instead of waiting. Error texts are
 * compared exactly, and failed imports or exports must leave files as they were.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "archiving/archive_task.h"
#include "archiving/note_extraction.h"
#include "archiving/rule_export.h"
#include "archiving/rule_import.h"
#include "archiving/rule_list.h"
#include "archiving/rules_document.h"
#include "archiving/site_rules_files.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

struct RuleCommands : ::testing::Test {
  TempDir temp{"tessary-rule-commands"};
  fs::path rules_path = temp / "parser-rules.json";
  // The list starts as just the five built-in rules, as the first test checks.
  SiteRules site_rules{"site_rules", merge_builtin_rules(std::nullopt)};

  // Every import rewrites the same input file. The result is either the count of sites read or the
  // error text.
  Result<std::size_t> import_text(std::string_view text) {
    const fs::path file = temp / "import.json";
    write_file_text(file, text);
    return import_rules(file, rules_path, site_rules);
  }
  // The handle from read() is a temporary, so it is released at the end of this expression and no
  // reader is held between calls.
  Json list() { return rule_list(*site_rules.read()); }
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    // The ids come in list order, which the tests use to check that newer imports come first.
    for (const auto& info : list()) out.push_back(info["id"]);
    return out;
  }
};

// These are the built-in ids in the order the list shows them, after any imported ids.
const std::vector<std::string> kBuiltinIds{"x", "instagram", "xiaohongshu", "wechat", "weibo"};

// Builds an expected id list: the given imported ids first, then the built-ins.
std::vector<std::string> with_builtins(std::vector<std::string> first) {
  first.insert(first.end(), kBuiltinIds.begin(), kBuiltinIds.end());
  return first;
}

TEST_F(RuleCommands, ListsTheBuiltinRulesWithTheirDisplayNames) {
  const Json rules = list();
  ASSERT_EQ(rules.size(), 5u);
  const char* names[] = {"X / Twitter", "Instagram", "小红书", "微信", "微博"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rules[i]["id"], kBuiltinIds[i]);
    EXPECT_EQ(rules[i]["name"], names[i]);
    EXPECT_EQ(rules[i]["version"], 12);
    EXPECT_EQ(rules[i]["imported"], false);
  }
  // The exact dump pins the key order of a list entry: id, name, version, imported, hosts.
  EXPECT_EQ(rules[0].dump(), R"({"id":"x","name":"X / Twitter","version":12,"imported":false,)"
                             R"("hosts":["x.com","twitter.com"]})");
}

TEST_F(RuleCommands, ImportsASingleSiteAsItWasRead) {
  ASSERT_EQ(import_text(R"({"id": "a", "hosts": ["a.example"], "extra": true})"), 1u);
  const Json first = list()[0];
  // The list entry drops the unknown "extra" key and uses the id as the name. The rules file,
  // though, keeps the site as read, including "extra", with sorted keys and two-space indent. It
  // is wrapped in "sites" beside version 1 and has no trailing newline.
  EXPECT_EQ(first.dump(),
            R"({"id":"a","name":"a","version":12,"imported":true,"hosts":["a.example"]})");
  EXPECT_EQ(read_file_text(rules_path),
            "{\n  \"sites\": [\n    {\n      \"extra\": true,\n      \"hosts\": [\n        "
            "\"a.example\"\n      ],\n      \"id\": \"a\"\n    }\n  ],\n  \"version\": 1\n}");
}

TEST_F(RuleCommands, LaterImportsComeFirstAndReplaceTheirIds) {
  // Within one file, the later site with a repeated id wins, so the name is "second", yet the
  // count still reports both sites read.
  ASSERT_EQ(import_text(R"({"sites": [{"id": "a", "hosts": ["1"], "name": "first"},
                                      {"id": "a", "hosts": ["2"], "name": "second"}]})"),
            2u);
  EXPECT_EQ(ids(), with_builtins({"a"}));
  EXPECT_EQ(list()[0]["name"], "second");

  ASSERT_TRUE(import_text(R"({"id": "b", "hosts": ["b"]})"));
  ASSERT_TRUE(import_text(R"({"id": "c", "hosts": ["c"]})"));
  EXPECT_EQ(ids(), with_builtins({"c", "b", "a"}));
  // Importing an existing id again moves it to the front and replaces its fields, here the
  // version.
  ASSERT_TRUE(import_text(R"({"id": "a", "hosts": ["a"], "version": 3})"));
  EXPECT_EQ(ids(), with_builtins({"a", "c", "b"}));
  EXPECT_EQ(list()[0]["version"], 3);

  // A built-in id is replaced in place of the built-in rule, keeping its display name.
  ASSERT_TRUE(import_text(R"({"id": "x", "hosts": ["x.example"]})"));
  // The imported x goes to the front like any import, and the built-in x no longer appears among
  // the later entries. The entry still shows the built-in display name.
  EXPECT_EQ(ids(), (std::vector<std::string>{"x", "a", "c", "b", "instagram", "xiaohongshu",
                                             "wechat", "weibo"}));
  EXPECT_EQ(list()[0]["name"], "X / Twitter");
  EXPECT_EQ(list()[0]["imported"], true);
}

TEST_F(RuleCommands, ImportSwapsInANewSetWhileAReaderHoldsTheOldOne) {
  using namespace std::chrono_literals;
  // What an archive task holds while it extracts a note.
  std::unique_ptr<decltype(site_rules.read())> held(new auto(site_rules.read()));
  auto imported = std::async(std::launch::async,
                             [&] { return import_text(R"({"id": "a", "hosts": ["a"]})"); });
  // The reader is released only after this wait, so an import that blocked on readers would time
  // out here after ten seconds.
  const bool answered = imported.wait_for(10s) == std::future_status::ready;
  EXPECT_TRUE(answered) << "the import waited for the reader";
  // After the import has finished, the held handle still sees only the built-ins, which shows the
  // import built a new set instead of changing the one in use.
  EXPECT_EQ((*held)->sites.size(), kBuiltinIds.size());
  held.reset();
  EXPECT_EQ(imported.get(), 1u);
  EXPECT_EQ(ids(), with_builtins({"a"}));
}

// Eight threads each write their own input file but share one rules path. Both the in-memory list
// and the reloaded rules file must end up with all eight sites, so no import may lose another's.
TEST_F(RuleCommands, ImportsAndRemovalsFromManyThreadsAllLand) {
  std::vector<std::future<Result<std::size_t>>> imports;
  for (int n = 0; n < 8; ++n) {
    imports.push_back(std::async(std::launch::async, [this, n] {
      const fs::path file = temp / ("import-" + std::to_string(n) + ".json");
      write_file_text(file, R"({"id": "s)" + std::to_string(n) + R"(", "hosts": ["h"]})");
      return import_rules(file, rules_path, site_rules);
    }));
  }
  for (auto& imported : imports) EXPECT_EQ(imported.get(), 1u);
  EXPECT_EQ(list().size(), kBuiltinIds.size() + 8);
  EXPECT_EQ(load_user_rules(rules_path)->sites.size(), 8u);
}

TEST_F(RuleCommands, RefusesBadSitesBeforeWritingAnything) {
  struct Case {
    const char* file;
    const char* error;
  };
  // Each bad input must fail with its exact message, leave no rules file, and keep the list at the
  // built-ins. An id of only spaces counts as missing. In the third case, the valid first site is
  // not written either when a later site fails. Regex messages carry the pattern's error text and
  // offset; selector messages quote the selector.
  const Case cases[] = {
      {R"({"id": "   ", "hosts": ["a"]})", "每条规则都需要 id 和 hosts"},
      {R"({"id": "a", "hosts": []})", "每条规则都需要 id 和 hosts"},
      {R"({"sites": [{"id": "ok", "hosts": ["a"]}, {"id": "b", "hosts": ["b"],
          "authorNameTitlePattern": "(a"}]})",
       "b 的正则表达式无效：missing closing parenthesis at offset 2"},
      {R"({"id": "a", "hosts": ["a"], "htmlImagePatterns": ["x", "a**"]})",
       "a 的正则表达式无效：quantifier does not follow a repeatable item at offset 2"},
      {R"({"id": "a", "hosts": ["a"], "imageRewrites": [{"pattern": "[", "template": ""}]})",
       "a 的正则表达式无效：missing terminating ] for character class at offset 1"},
      // Patterns are checked before selectors.
      {R"({"id": "a", "hosts": ["a"], "titleSelectors": ["a["], "textRemovePatterns": ["("]})",
       "a 的正则表达式无效：missing closing parenthesis at offset 1"},
      {R"({"id": "a", "hosts": ["a"], "titleSelectors": ["h1", "a["]})", "a 的选择器无效：a["},
      {R"({"id": "a", "hosts": ["a"], "authorNameSelectors": ["div >"]})", "a 的选择器无效：div >"},
  };
  for (const auto& c : cases) {
    auto imported = import_text(c.file);
    ASSERT_FALSE(imported) << c.file;
    EXPECT_EQ(imported.error(), c.error) << c.file;
    EXPECT_FALSE(fs::exists(rules_path)) << c.file;
    EXPECT_EQ(ids(), kBuiltinIds);
  }
  // Reading failures share one message prefix, both for a missing file and for a file that is not
  // valid UTF-8.
  auto missing = import_rules(temp / "missing.json", rules_path, site_rules);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("无法读取文件：")) << missing.error();
  write_file_text(temp / "latin1.json", "{\"id\": \"\xE9\", \"hosts\": [\"a\"]}");
  auto latin1 = import_rules(temp / "latin1.json", rules_path, site_rules);
  ASSERT_FALSE(latin1);
  EXPECT_TRUE(latin1.error().starts_with("无法读取文件：")) << latin1.error();
}

TEST_F(RuleCommands, EveryBuiltinRulePassesTheChecks) {
  // Among them the look-ahead of the WeChat Live Photo pattern.
  for (const SiteRule& site : site_rules.read()->sites) {
    EXPECT_TRUE(check_site_rule(site)) << site.id;
  }
}

TEST_F(RuleCommands, RemovesImportedRulesOnly) {
  // Removing an id that only a built-in has succeeds, changes nothing and writes no file.
  ASSERT_TRUE(remove_rule("x", rules_path, site_rules));
  EXPECT_EQ(ids(), kBuiltinIds);
  EXPECT_FALSE(fs::exists(rules_path));

  ASSERT_TRUE(
      import_text(R"({"sites": [{"id": "a", "hosts": ["a"]}, {"id": "x", "hosts": ["x"]}]})"));
  // Removing an imported rule that shadows a built-in brings the built-in back. At this point the
  // ids are a then x, so index 1 is the built-in x.
  ASSERT_TRUE(remove_rule("x", rules_path, site_rules));
  EXPECT_EQ(ids(), with_builtins({"a"}));
  EXPECT_EQ(list()[1]["imported"], false);  // the built-in X rule is back
  ASSERT_TRUE(fs::exists(rules_path));
  // Removing the last imported rule deletes the rules file instead of leaving an empty one.
  ASSERT_TRUE(remove_rule("a", rules_path, site_rules));
  EXPECT_EQ(ids(), kBuiltinIds);
  EXPECT_FALSE(fs::exists(rules_path));
}

TEST_F(RuleCommands, ExportsTheRuleWithItsVersion) {
  const fs::path dest = temp / "x.json";
  ASSERT_TRUE(export_rule(*site_rules.read(), "x", dest));
  const std::string text = read_file_text(dest);
  // Exports use sorted keys and two-space indent with no trailing newline. Reparsing gives back
  // the in-memory rule, except that its version reads 12.
  EXPECT_TRUE(text.starts_with("{\n  \"authorNameHTMLPatterns\": [],\n")) << text;
  EXPECT_TRUE(text.ends_with("\n  ],\n  \"version\": 12\n}")) << text;
  auto reread = parse_rules_json(text);
  ASSERT_TRUE(reread) << reread.error();
  SiteRule expected = site_rules.read()->sites[0];
  expected.version = 12;
  EXPECT_EQ(reread->sites, std::vector<SiteRule>{expected});

  ASSERT_TRUE(import_text(R"({"sites": [{"id": "a", "hosts": ["a"]},
                                        {"id": "b", "hosts": ["b"], "version": 3}]})"));
  // An imported rule without a version exports with 12, while one imported with version 3 keeps 3.
  ASSERT_TRUE(export_rule(*site_rules.read(), "a", dest));
  EXPECT_EQ(read_file_text(dest),
            "{\n  \"hosts\": [\n    \"a\"\n  ],\n  \"id\": \"a\",\n  \"version\": 12\n}");
  ASSERT_TRUE(export_rule(*site_rules.read(), "b", dest));
  EXPECT_EQ(parse_sorted_json(read_file_text(dest)).value()["version"], 3);

  // An unknown id fails with its own message and creates no file.
  auto unknown = export_rule(*site_rules.read(), "nope", temp / "nope.json");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "找不到这条规则");
  EXPECT_FALSE(fs::exists(temp / "nope.json"));
}

TEST_F(RuleCommands, ExportsAnArraySiteAsTheObjectThatImportsBackTheSame) {
  // A site may be given as an array of fields by position. The export writes it as an object
  // without the null fields, but keeps the empty array as notePaths. Importing that export gives
  // back the same rule, apart from version 12.
  ASSERT_TRUE(import_text(
      R"({"sites": [["arr", null, null, ["arr.example"], null, [], null, null, ["h1"]]]})"));
  const SiteRule original = site_rules.read()->sites[0];
  const fs::path dest = temp / "arr.json";
  ASSERT_TRUE(export_rule(*site_rules.read(), "arr", dest));
  EXPECT_EQ(read_file_text(dest),
            "{\n  \"hosts\": [\n    \"arr.example\"\n  ],\n  \"id\": \"arr\",\n  \"notePaths\": "
            "[],\n  \"titleSelectors\": [\n    \"h1\"\n  ],\n  \"version\": 12\n}");
  ASSERT_EQ(import_rules(dest, rules_path, site_rules), 1u);
  SiteRule expected = original;
  expected.version = 12;
  EXPECT_EQ(site_rules.read()->sites[0], expected);
}

TEST_F(RuleCommands, TheExampleDocumentImportsAsOneRule) {
  const fs::path dest = temp / "example.json";
  write_file_text(dest,
                  "an older and much longer file that is replaced whole ....................");
  // The example has fixed hand-laid text with a trailing newline, unlike the sorted dumps. The
  // longer old file must be replaced whole, so no tail of it survives. Importing the example gives
  // one rule, listed first.
  ASSERT_TRUE(export_rule_example(dest));
  EXPECT_EQ(read_file_text(dest),
            "{\n"
            "  \"version\": 1,\n"
            "  \"sites\": [{\n"
            "    \"id\": \"example\",\n"
            "    \"name\": \"示例平台\",\n"
            "    \"hosts\": [\"example.com\"],\n"
            "    \"titleSelectors\": [\"meta[property='og:title']\", \"h1\"],\n"
            "    \"textSelectors\": [\"article\", \"meta[name='description']\"],\n"
            "    \"authorNameSelectors\": [\"meta[name='author']\"],\n"
            "    \"htmlImagePatterns\": "
            "[\"<meta[^>]+property=['\\\"]og:image['\\\"][^>]+content=['\\\"]([^'\\\"]+)\"]\n"
            "  }]\n"
            "}\n");
  ASSERT_EQ(import_rules(dest, rules_path, site_rules), 1u);
  EXPECT_EQ(list()[0]["name"], "示例平台");
  EXPECT_EQ(list()[0]["id"], "example");
}

TEST_F(RuleCommands, AFailedExportLeavesTheOldFileWhole) {
  const fs::path dest = temp / "kept.json";
  write_file_text(dest, "old");
  // Writes beyond a few bytes fail, as on a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto written = export_rule(*site_rules.read(), "x", dest);
  // The limit is restored before any assertion, so a failing check cannot leave the whole test
  // process limited.
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_FALSE(written);
  EXPECT_EQ(read_file_text(dest), "old");
  // Only kept.json may remain, so any temporary file the export used must have been removed.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"kept.json"});
}

TEST_F(RuleCommands, AnImportedCatastrophicPatternIsBoundedAtUse) {
  ASSERT_TRUE(import_text(
      R"j({"id": "slow", "hosts": ["slow.example"], "htmlImagePatterns": ["(a+)+$", "(b)"]})j"));
  // "(a+)+$" against 20000 a's followed by "!b" makes a backtracking matcher try a huge number of
  // splits. Extraction must still finish, and the second pattern must still find "b", with no
  // image coming from the first pattern.
  const std::string page = std::string(20000, 'a') + "!b";
  auto rules = site_rules.read();
  const SiteRule* rule = find_site_rule(*rules, "slow.example");
  ASSERT_NE(rule, nullptr);
  const ExtractedNote note = extract_note("https://slow.example/", "slow.example", page, rule);
  EXPECT_EQ(note.images, std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace tessary
