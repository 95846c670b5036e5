// extract_note on a ~480 KB note page with the built-in xiaohongshu and wechat rules, and the same
// extraction in Python (BeautifulSoup + soupsieve + re, bench/extract_note_bench.py) in the same
// run for comparison. The page is tests/archiving/fixtures/large_page.html (its generator sits
// next to it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "archiving/note_extraction.h"
#include "archiving/site_rules_files.h"

namespace {

namespace fs = std::filesystem;
using namespace tessary;

// Two parent_path steps from this source file's compile-time path give the repository root, so the
// page is found whatever folder the binary runs from.
const fs::path kSourceDir = fs::path(__FILE__).parent_path().parent_path();
const fs::path kPage = kSourceDir / "tests/archiving/fixtures/large_page.html";

// The page is read on the first call only and kept for the whole run, so no benchmark iteration
// pays for the file read.
const std::string& page() {
  static const std::string text = [] {
    std::ifstream in(kPage, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  return text;
}

const Rules& rules() {
  static const Rules r = merge_builtin_rules(std::nullopt);
  return r;
}

// An id not among the sites falls back to index 0, so a misspelt id quietly measures the first
// rule.
std::size_t rule_index(std::string_view id) {
  for (std::size_t i = 0; i < rules().sites.size(); ++i) {
    if (rules().sites[i].id == id) return i;
  }
  return 0;
}

// Holds milliseconds per extraction keyed by rule id: Recorder fills it and compare_with_python
// reads it after all benchmarks end.
std::map<std::string, double>& cpp_ms() {
  static std::map<std::string, double> m;
  return m;
}

// The media count kept is the last iteration's; the byte counter lets the report show page
// throughput.
void BM_ExtractNote(benchmark::State& state, const char* id) {
  const SiteRule& rule = rules().sites[rule_index(id)];
  std::size_t media = 0;
  for (auto _ : state) {
    ExtractedNote note = extract_note("https://example.com/", "example.com", page(), &rule);
    media = note.images.size() + note.live_photos.size();
    benchmark::DoNotOptimize(note);
  }
  state.counters["media"] = static_cast<double>(media);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page().size()));
}
BENCHMARK_CAPTURE(BM_ExtractNote, xiaohongshu, "xiaohongshu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExtractNote, wechat, "wechat")->Unit(benchmark::kMillisecond);

// Records each run's time per extraction for the comparison printed at the end.
class Recorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      // For "BM_ExtractNote/wechat" this keeps "wechat", the same id the Python script prints; a
      // name without '/' gives npos + 1 = 0 and keeps the whole name.
      const std::string id = name.substr(name.find('/') + 1);
      cpp_ms()[id] = run.GetAdjustedRealTime();  // in the benchmark's unit, milliseconds
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Both raw rules go to a temporary JSON so the Python side applies the same rules; each output
// line must read "id milliseconds".
void compare_with_python() {
  const fs::path rules_file = fs::temp_directory_path() / "tessary-bench-rules.json";
  {
    SortedJson list = SortedJson::array();
    list.push_back(rules().raw_sites[rule_index("xiaohongshu")]);
    list.push_back(rules().raw_sites[rule_index("wechat")]);
    // The temporary stream closes at the end of this block, so the file is complete before Python
    // opens it.
    std::ofstream(rules_file) << list.dump();
  }
  const std::string command = "/usr/bin/python3 '" +
                              (kSourceDir / "bench/extract_note_bench.py").string() + "' '" +
                              kPage.string() + "' '" + rules_file.string() + "' 3";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    std::cout << "Python comparison could not start\n";
    return;
  }
  char line[512];
  std::cout << "\nrule          C++ ms   Python ms   speed-up\n";
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream in(line);
    std::string id;
    double python_ms = 0;
    in >> id >> python_ms;
    // A rule that C++ did not time shows 0 ms and a speed-up of 0.
    const double cpp = cpp_ms().contains(id) ? cpp_ms()[id] : 0;
    std::printf("%-12s %8.2f %11.2f %9.1fx\n", id.c_str(), cpp, python_ms,
                cpp > 0 ? python_ms / cpp : 0.0);
  }
  ::pclose(pipe);
  fs::remove(rules_file);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::cout << "page: " << kPage.string() << " (" << page().size() << " bytes)\n";
  Recorder recorder;
  // Benchmarks must finish before the comparison, since it reads the times Recorder stored.
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  compare_with_python();
  return 0;
}
