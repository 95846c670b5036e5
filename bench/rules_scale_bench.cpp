// Rule files at scale and a hostile rule at use:
// - import_rules of 2k, 4k, 8k and 16k distinct rules into an empty user file (wall time), and of
//   16k rules with a pattern and a selector of their own each;
// - a user rule whose htmlImagePatterns hold "(?:a|aa)+$", extracting a note from a 32 MiB page
//   of "a" x 24 + " " repeated (wall time), and import_rules of one rule while that extraction
//   holds its snapshot of the rules (how long the import takes to answer);
// - extract_note on the same page with rules whose htmlImagePatterns hold ten such patterns (the
//   variants "(?:a|aa)+$|x1" ... "|x10", and ten entries of the same one), beside a rule with one
//   cheap pattern that finds nothing on the page (wall time of one extraction each, and the ratio).
// Run: build/bench/rules_scale_bench [imports]   (prints one line per figure; "imports": the
// imports alone). Each import figure is the best of three.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "archiving/note_extraction.h"
#include "archiving/rule_import.h"
#include "archiving/site_rules_files.h"

namespace {

namespace fs = std::filesystem;
using namespace tessary;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// `distinct`: each rule has a selector and a pattern of its own, so none is checked only once.
std::string rules_file(int count, bool distinct) {
  std::string out = "{\"sites\":[";
  for (int n = 0; n < count; ++n) {
    if (n) out += ',';
    const std::string id = "site-" + std::to_string(n);
    const std::string own = distinct ? "-" + std::to_string(n) : "";
    out += "{\"id\":\"" + id + "\",\"hosts\":[\"" + id + ".example\"],\"titleSelectors\":[\"h1" +
           (distinct ? ".t" + own : "") + "\"]," + "\"htmlImagePatterns\":[\"data-src" + own +
           "=\\\"([^\\\"]+)\\\"\"]}";
  }
  return out + "]}";
}

// The wall time of one extraction of the page with a rule whose htmlImagePatterns are `patterns`.
double extract_ms(const std::string& page, std::vector<std::string> patterns) {
  SiteRule rule;
  rule.id = "bench";
  rule.hosts = {"bench.example"};
  rule.htmlImagePatterns = std::move(patterns);
  const auto start = Clock::now();
  const ExtractedNote note = extract_note("https://bench.example/p", "bench.example", page, &rule);
  (void)note;
  return ms_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  const bool imports_only = argc > 1 && std::string_view(argv[1]) == "imports";
  const fs::path dir = fs::temp_directory_path() / "tessary-rules-scale-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path rules_path = dir / "parser-rules.json";

  for (const auto& [count, distinct] : {std::pair{2000, false}, {4000, false}, {8000, false},
                                        {16000, false}, {16000, true}}) {
    std::ofstream(dir / "import.json") << rules_file(count, distinct);
    double best = 0;
    for (int round = 0; round < 3; ++round) {
      fs::remove(rules_path);
      SiteRules rules{"site_rules", merge_builtin_rules(std::nullopt)};
      const auto start = Clock::now();
      auto imported = import_rules(dir / "import.json", rules_path, rules);
      const double ms = ms_since(start);
      if (!imported) std::printf("import failed: %s\n", imported.error().c_str());
      best = round == 0 ? ms : std::min(best, ms);
    }
    std::printf("import_rules %5d rules%s: %8.1f ms\n", count,
                distinct ? " (own pattern and selector each)" : "", best);
  }
  if (imports_only) {
    fs::remove_all(dir);
    return 0;
  }

  // The hostile rule, imported as a user would.
  fs::remove(rules_path);
  std::ofstream(dir / "hostile.json")
      << R"({"id":"hostile","hosts":["hostile.example"],"htmlImagePatterns":["(?:a|aa)+$"]})";
  SiteRules rules{"site_rules", merge_builtin_rules(std::nullopt)};
  if (!import_rules(dir / "hostile.json", rules_path, rules)) return 1;
  std::string page;
  page.reserve(32u << 20);
  while (page.size() < (32u << 20)) page += std::string(24, 'a') + ' ';
  std::ofstream(dir / "other.json") << R"({"id":"other","hosts":["other.example"]})";

  double import_ms = -1;
  const auto start = Clock::now();
  std::thread archive([&] {
    const auto snapshot = rules.read();
    const SiteRule* rule = nullptr;
    for (const SiteRule& site : snapshot->sites) {
      if (site.id == "hostile") rule = &site;
    }
    const ExtractedNote note =
        extract_note("https://hostile.example/p", "hostile.example", page, rule);
    (void)note;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto import_start = Clock::now();
  if (import_rules(dir / "other.json", rules_path, rules)) import_ms = ms_since(import_start);
  archive.join();
  std::printf("extract_note, hostile rule, 32 MiB page: %8.1f ms\n", ms_since(start));
  std::printf("import_rules during that extraction: %8.1f ms\n", import_ms);

  const double cheap_ms = extract_ms(page, {R"p(data-src="([^"]+)")p"});
  std::vector<std::string> variants;
  for (int n = 1; n <= 10; ++n) variants.push_back("(?:a|aa)+$|x" + std::to_string(n));
  const double variants_ms = extract_ms(page, variants);
  const double entries_ms = extract_ms(page, std::vector<std::string>(10, "(?:a|aa)+$"));
  std::printf("extract_note, one cheap pattern, 32 MiB page: %8.1f ms\n", cheap_ms);
  std::printf("extract_note, ten hostile variants, 32 MiB page: %8.1f ms (%.2fx cheap)\n",
              variants_ms, variants_ms / cheap_ms);
  std::printf("extract_note, ten hostile entries, 32 MiB page: %8.1f ms (%.2fx cheap)\n",
              entries_ms, entries_ms / cheap_ms);
  fs::remove_all(dir);
  return 0;
}
