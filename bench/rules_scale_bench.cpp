// Rule files at scale and a hostile rule at use:
// - import_rules of 2k, 4k, 8k and 16k distinct rules into an empty user file (wall time), and of
//   16k rules with a pattern and a selector of their own each;
// - a user rule whose htmlImagePatterns hold "(?:a|aa)+$", extracting a note from a 32 MiB page
//   of "a" x 24 + " " repeated (wall time), and import_rules of one rule while that extraction
//   holds its snapshot of the rules (how long the import takes to answer).
// Run: build/bench/rules_scale_bench [imports]   (prints one line per figure; "imports": the
// imports alone). Each import figure is the best of three.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>
#include <utility>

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
  fs::remove_all(dir);
  return 0;
}
