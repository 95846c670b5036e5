// import_rules of one site into a user file of 200 rules (about 260 KB) with its save and reload,
// and list_rules over 205 rules; beside them the same read-modify-write in Python and the bare
// write + fsync + rename of the file's bytes (bench/rules_bench.py), in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "app/app_state.h"
#include "archiving/rule_import.h"
#include "archiving/rule_list.h"
#include "archiving/site_rules_files.h"
#include "platform/atomic_file.h"

namespace {

namespace fs = std::filesystem;
using namespace tessary;

const fs::path kSourceDir = fs::path(__FILE__).parent_path().parent_path();

// A site rule of the size real ones have (about 1.3 KB written indented).
SortedJson synthetic_site(int n) {
  const std::string id = "site-" + std::to_string(n);
  SortedJson site = SortedJson::object();
  site["id"] = id;
  site["name"] = "Site number " + std::to_string(n);
  site["hosts"] = {id + ".example", "m." + id + ".example"};
  site["stateVariable"] = "__INITIAL_STATE__";
  site["notePaths"] = {"note.noteDetailMap.*.note"};
  site["titlePath"] = "title";
  site["textPath"] = "desc";
  site["titleSelectors"] = {"meta[property='og:title']", "h1.title", "div.note-title"};
  site["textSelectors"] = {"div.note-content", "article", "meta[name='description']"};
  site["textRemovePatterns"] = {"\\[话题\\]", "#[^#\\s]+#"};
  site["imageListPath"] = "imageList";
  site["imageURLPaths"] = {"urlDefault", "url", "infoList.0.url"};
  site["imageRewrites"] = {{{"pattern", "^https?://[^/]+/([^?!]+).*$"},
                            {"template", "https://img." + id + ".example/$1?format=jpg"}}};
  site["htmlImagePatterns"] = {"<meta[^>]+property=['\"]og:image['\"][^>]+content=['\"]([^'\"]+)",
                               "data-src=\"(https://img\\.[^\"]+)\""};
  site["authorNamePaths"] = {"user.nickname", "user.nickName"};
  site["authorNameSelectors"] = {"meta[name='author']", "span.username"};
  site["authorNameTitlePattern"] = "^(.+?)的笔记";
  site["authorNameHTMLPatterns"] = {"\"nickname\":\"([^\"]+)\""};
  return site;
}

// Builds the shared scratch folder: a user rules file of 200 synthetic sites written by
// save_user_rules, its bytes kept in user_file, and an import file of one more site. reset writes
// those bytes back, so each benchmark starts from the 200-site file whatever an earlier one left
// there.
struct Fixture {
  fs::path dir = fs::temp_directory_path() / "tessary-rules-bench";
  fs::path rules_path = dir / "parser-rules.json";
  fs::path import_file = dir / "import.json";
  std::string user_file;

  Fixture() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<SortedJson> sites;
    for (int n = 0; n < 200; ++n) sites.push_back(synthetic_site(n));
    (void)save_user_rules(rules_path, sites);
    std::ifstream in(rules_path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    user_file = s.str();
    // Site 1000 is outside the ids 0 to 199 in the user file, so the first import adds a 201st
    // site and every later import replaces that one.
    std::ofstream(import_file) << synthetic_site(1000).dump(2);
  }
  ~Fixture() { fs::remove_all(dir); }
  void reset() const { std::ofstream(rules_path, std::ios::binary) << user_file; }
};

// Built on the first call and destroyed after main returns, so the folder still exists when
// compare_with_python runs after the benchmarks.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Maps each benchmark's registered name to its adjusted real time. Recorder fills it and
// compare_with_python reads it.
std::map<std::string, double>& cpp_ms() {
  static std::map<std::string, double> m;
  return m;
}

void BM_ImportRules(benchmark::State& state) {
  Fixture& f = fixture();
  f.reset();
  // The merged rules are built from the freshly reset file before timing starts, so the loop times
  // import_rules alone.
  SiteRules rules{"site_rules", merge_builtin_rules(load_user_rules(f.rules_path))};
  for (auto _ : state) {
    // The same id each time: it replaces itself, so the file stays at 201 sites.
    auto count = import_rules(f.import_file, f.rules_path, rules);
    if (!count) state.SkipWithError(count.error().c_str());
  }
  state.counters["file_kb"] = static_cast<double>(fs::file_size(f.rules_path)) / 1024;
}
// MinTime(2) adds "/min_time:2.000" to the run's name, which is the key compare_with_python looks
// up.
BENCHMARK(BM_ImportRules)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_WriteFsyncRename(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    // Writes to a separate floor.json with the user file's bytes, so the rules file stays
    // untouched. This gives the bare atomic-write cost that import_rules cannot go below.
    auto written = platform::write_file_atomically(f.dir / "floor.json", f.user_file);
    if (!written) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteFsyncRename)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ListRules(benchmark::State& state) {
  Fixture& f = fixture();
  f.reset();
  // Built-in rules are merged in as at real use, so the "rules" counter shows how many entries
  // rule_list returns, not the user file's 200.
  const Rules merged = merge_builtin_rules(load_user_rules(f.rules_path));
  std::size_t count = 0;
  for (auto _ : state) {
    Json list = rule_list(merged);
    count = list.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["rules"] = static_cast<double>(count);
}
BENCHMARK(BM_ListRules)->Unit(benchmark::kMillisecond);

class Recorder : public benchmark::ConsoleReporter {
 public:
  // Records each run's time per iteration in the run's own unit (milliseconds for all three
  // benchmarks here) before the normal console output.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) cpp_ms()[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

void compare_with_python() {
  Fixture& f = fixture();
  // BM_ImportRules left 201 sites in the file; resetting gives the Python script the same 200-site
  // starting file.
  f.reset();
  const std::string command = "/usr/bin/python3 '" +
                              (kSourceDir / "bench/rules_bench.py").string() + "' '" +
                              f.rules_path.string() + "' '" + f.import_file.string() + "' 20";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return;
  std::cout << "\n";
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) std::cout << "python " << line;
  ::pclose(pipe);
  // If a benchmark did not run, for example because a filter left it out, operator[] inserts 0 and
  // that figure prints as zero.
  std::printf("C++    import_rules %.2f ms, write+fsync+rename %.2f ms, list_rules %.3f ms\n",
              cpp_ms()["BM_ImportRules/min_time:2.000"],
              cpp_ms()["BM_WriteFsyncRename/min_time:2.000"], cpp_ms()["BM_ListRules"]);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  // Runs after Shutdown and regardless of which benchmarks ran, so the Python comparison is
  // printed on every run.
  compare_with_python();
  return 0;
}
