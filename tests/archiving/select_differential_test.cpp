// select_first_text against BeautifulSoup + soupsieve (select_reference.py) on the site fixtures
// with their rules' selectors, and on generated pages with generated selector lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "archiving/page_select.h"
#include "archiving/site_rules_files.h"
#include "archiving/sorted_json.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
// Fixtures and select_reference.py are found next to this source file through `__FILE__`, so the
// test needs that path to exist where it runs.
const fs::path kHere = fs::path(__FILE__).parent_path();

// One comparison: `select_first_text` gets the whole ordered selector list for the page, and the
// reference answer at the same index in out.json is its counterpart.
struct Case {
  std::string page;
  std::vector<std::string> selectors;
};

// Pages whose markup every HTML parser reads into the same tree: well nested, no element that
// closes another implicitly, the head and body written out.
class Generator {
 public:
  // A fixed seed makes every run generate the same pages and selectors, so a failing case number
  // can be reproduced.
  explicit Generator(unsigned seed) : rng_(seed) {}

  // The head holds a two-word title and zero to three meta tags; one meta content in five is a
  // single space, so blank attribute values are compared too.
  std::string page() {
    std::string out = "<!DOCTYPE html><html><head><title>" + words(2) + "</title>";
    for (int i = pick(0, 3); i > 0; --i) {
      out += "<meta " + std::string(pick(0, 1) ? "name" : "property") + "=\"" +
             one_of({"description", "og:title", "author"}) + "\" content=\"" +
             (pick(0, 4) ? words(3) : std::string(" ")) + "\">";
    }
    out += "</head><body>";
    for (int i = pick(1, 4); i > 0; --i) block(out, 0);
    out += "</body></html>";
    return out;
  }

  // One list in four joins two selectors with a comma.
  std::string selector_list() {
    std::string out = selector();
    if (pick(0, 3) == 0) out += ", " + selector();
    return out;
  }

 private:
  // Both bounds are inclusive: pick(0, 3) gives 0, 1, 2 or 3, so `pick(0, 3) == 0` is a
  // one-in-four chance.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::string one_of(std::initializer_list<const char*> options) {
    auto it = options.begin();
    std::advance(it, pick(0, static_cast<int>(options.size()) - 1));
    return *it;
  }
  std::string words(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      // Separators mix spaces, a tab, a newline and `&nbsp;`, so both sides must agree on how
      // white space and entities reach the selected text.
      if (i) out += one_of({" ", "  ", "\n", " \t", "&nbsp;"});
      out += one_of({"alpha", "beta", "春天", "gamma", "&amp;", "西湖", "delta", "x&lt;y"});
    }
    return out;
  }
  std::string attributes() {
    std::string out;
    if (pick(0, 2) == 0) out += " class=\"" + one_of({"a", "b", "a b", "title", "count"}) + "\"";
    if (pick(0, 5) == 0) out += " id=\"" + one_of({"main", "js_name", "x1"}) + "\"";
    if (pick(0, 4) == 0) out += " href=\"" + one_of({"/user", "https://e.com/", "/p/1"}) + "\"";
    if (pick(0, 6) == 0) out += " data-k=\"" + one_of({"v", "v w", "en-us"}) + "\"";
    if (pick(0, 9) == 0) out += " content=\"" + one_of({"", " ", "meta text"}) + "\"";
    return out;
  }
  // The loop runs pick(0, 2) + 1 times, since it counts down to 0 inclusive. `in_link` keeps an
  // `a` from ever being nested inside another `a`, because a parser closes the outer link
  // implicitly and the trees would differ.
  void inline_content(std::string& out, int depth, bool in_link) {
    for (int i = pick(0, 2); i >= 0; --i) {
      if (depth < 4 && pick(0, 2) == 0) {
        std::string tag = in_link ? one_of({"span", "em", "b"}) : one_of({"span", "em", "b", "a"});
        out += "<" + tag + attributes() + ">";
        inline_content(out, depth + 1, in_link || tag == "a");
        out += "</" + tag + ">";
      } else {
        out += pick(0, 5) ? words(pick(1, 3)) : std::string(" \n ");
      }
      if (pick(0, 7) == 0) out += "<!-- note -->";
    }
  }
  // From depth 3 on, or by a one-in-three chance, the block is a `p` with only inline content. A
  // `p` never holds a block element, because such an element would close it implicitly.
  void block(std::string& out, int depth) {
    if (depth >= 3 || pick(0, 2) == 0) {
      out += "<p" + attributes() + ">";
      inline_content(out, depth, false);
      out += "</p>";
      return;
    }
    const std::string tag = one_of({"div", "section", "article", "header"});
    out += "<" + tag + attributes() + ">";
    for (int i = pick(1, 3); i > 0; --i) {
      // Stray text or white space between sibling blocks, one time in four.
      if (pick(0, 3) == 0) out += pick(0, 1) ? "\n  " : words(1);
      block(out, depth + 1);
    }
    out += "</" + tag + ">";
  }
  // No ":nth-child(2n+1)": soupsieve 2.3 misses an only child with it (":nth-child(1)" is fine).
  // The first compound of a selector always names a type: BeautifulSoup's document object answers
  // to bare pseudo-classes (":first-child > html" matches there, never in a browser).
  std::string compound(bool first) {
    std::string out;
    // The first compound is always kind 0, which takes a type name. Later ones with kind 6 to 9
    // (four in ten) have no type name and get exactly one class, id, attribute or pseudo-class.
    const int kind = first ? 0 : pick(0, 9);
    if (kind < 6)
      out = one_of(
          {"div", "p", "span", "a", "section", "article", "header", "em", "meta", "title", "b"});
    const int extras = kind >= 6 ? 1 : pick(0, 1);
    for (int i = 0; i < extras; ++i) {
      out += one_of({".a",
                     ".b",
                     ".title",
                     ".count",
                     "#main",
                     "#js_name",
                     "[href]",
                     "[content]",
                     "[href^='/']",
                     "[href$='/']",
                     "[href*=\"e.com\"]",
                     "[data-k~=\"w\"]",
                     "[data-k|=\"en\"]",
                     "[class=\"a b\"]",
                     ":first-child",
                     ":last-child",
                     ":nth-child(2)",
                     ":nth-child(2n)",
                     ":not(.a)",
                     ":only-child",
                     ":empty",
                     "[name=\"description\"]",
                     "[property=\"og:title\"]"});
    }
    return out.empty() ? "*" : out;
  }
  std::string selector() {
    // One time in eleven the selector is taken from a fixed list of malformed strings, which
    // includes the empty string, so both sides are also compared on how invalid input is answered.
    if (pick(0, 10) == 0) {
      return one_of({"div[", "..a", "p >", "div:nosuch", "a[href=", "#", "", "a:not(", "a, , p",
                     "p[data-k=\"v]", "a b)", "[href=]", "p:not()", "p ~ + a"});
    }
    std::string out = compound(true);
    // Zero to two more compounds, each joined by a descendant, child, adjacent or general sibling
    // combinator.
    for (int i = pick(0, 2); i > 0; --i)
      out += one_of({" ", " > ", " + ", " ~ "}) + compound(false);
    return out;
  }

  std::mt19937 rng_;
};

// The reference runs under /usr/bin/python3; without it the test is skipped rather than failed.
TEST(SelectDifferential, AgreesWithBeautifulSoup) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  std::vector<Case> cases;
  const Rules rules = merge_builtin_rules(std::nullopt);
  // Each built-in site reads the fixture page named after its id. Every non-empty title, text or
  // author-name list becomes a case, and a bare "title" selector is added as one more case.
  for (const auto& site : rules.sites) {
    const std::string page = read_file_text(kHere / "fixtures" / (site.id + ".html"));
    for (const auto* list :
         {&site.titleSelectors, &site.textSelectors, &site.authorNameSelectors}) {
      if (!list->empty()) cases.push_back({page, *list});
    }
    cases.push_back({page, {"title"}});
  }
  Generator gen(20240412);
  // The count i % 3 runs 1, 2, 3 selector lists per generated case, repeating.
  for (int i = 0; i < 400; ++i) {
    Case c{gen.page(), {}};
    for (int j = i % 3; j >= 0; --j) c.selectors.push_back(gen.selector_list());
    cases.push_back(std::move(c));
  }

  // All cases go to the script in one JSON array and one run. It must write one answer per case in
  // the same order, and the size is asserted before the indices are paired.
  SortedJson input = SortedJson::array();
  for (const Case& c : cases) input.push_back({{"page", c.page}, {"selectors", c.selectors}});
  const TempDir dir("tessary-select");
  write_file_text(dir / "in.json", input.dump());
  const std::string command = "/usr/bin/python3 '" + (kHere / "select_reference.py").string() +
                              "' '" + (dir / "in.json").string() + "' '" +
                              (dir / "out.json").string() + "'";
  const int status = std::system(command.c_str());
  const std::string answers_text = read_file_text(dir / "out.json");
  // A nonzero exit skips the test, because it most likely means the Python packages are not
  // installed.
  if (status != 0)
    GTEST_SKIP() << "BeautifulSoup reference did not run (python3-bs4, python3-soupsieve)";
  const SortedJson answers = SortedJson::parse(answers_text);
  ASSERT_EQ(answers.size(), cases.size());

  int found = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const HtmlDocument document(cases[i].page);
    const auto ours = select_first_text(document, cases[i].selectors);
    // A JSON null answer means the reference matched nothing and becomes `nullopt`. Any other
    // answer must be a string.
    const std::optional<std::string> theirs =
        answers[i].is_null() ? std::nullopt : std::optional(answers[i].get<std::string>());
    if (ours) ++found;
    // When TESSARY_SELECT_DUMP names a directory, each page that disagrees is written there as
    // case-<i>.html, so it can be opened outside the test.
    if (ours != theirs && std::getenv("TESSARY_SELECT_DUMP")) {
      write_file_text(
          fs::path(std::getenv("TESSARY_SELECT_DUMP")) / ("case-" + std::to_string(i) + ".html"),
          cases[i].page);
    }
    EXPECT_EQ(ours, theirs) << "case " << i
                            << "\nselectors: " << SortedJson(cases[i].selectors).dump()
                            << "\npage: " << cases[i].page;
  }
  // Guards against generated selectors that almost never match: both sides would then agree on
  // `nullopt` and prove little. More than a quarter of all cases must find text.
  EXPECT_GT(found, static_cast<int>(cases.size()) / 4);  // the generator does find things
}

}  // namespace
}  // namespace tessary
