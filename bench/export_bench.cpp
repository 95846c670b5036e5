// The Markdown ZIP export of 1k and 10k ready items with two incompressible pictures each (10k
// items: 20k files, about 1 GB), beside `zip -r -1 -q` of the same media folder in the same run.
// Peak resident memory is reported after each size (1k runs first).
//
// BM_ExportThenImport is the round trip: the export of the 10k library read back into an empty
// library by the import, which must take every item and picture; its peak resident memory is
// measured from the import's start (the process's peak is reset there).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "bench_files.h"
#include "export/markdown_archive.h"
#include "export/markdown_import.h"
#include "library/library_store.h"

extern char** environ;

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPictureBytes = 50 * 1024;

fs::path bench_root() {
  return bench::scratch_folder("export");
}

// One library folder per size: items in memory, their pictures on disk (random bytes).
struct Fixture {
  fs::path library;
  std::vector<Item> items;
};

const Fixture& fixture(int count) {
  static std::map<int, Fixture> made;
  auto found = made.find(count);
  if (found != made.end()) return found->second;
  Fixture f;
  f.library = bench_root() / ("library-" + std::to_string(count));
  std::mt19937_64 random(42);
  std::string bytes(kPictureBytes, '\0');
  for (int n = 0; n < count; ++n) {
    Item item;
    item.id = "item-" + std::to_string(n);
    item.url = "https://www.xiaohongshu.com/explore/" + std::to_string(100000000 + n);
    item.title = "周末去海边的第" + std::to_string(n) + "次旅行";
    for (int k = 0; k < 5; ++k) item.text += "今天天气很好，我们沿着海岸线走了很久。\n";
    item.sourceName = "小红书";
    item.author = "作者";
    item.createdAt = *parse_rfc3339("2024-01-01T00:00:00Z") + std::chrono::seconds(n * 37);
    item.status = ItemStatus::Ready;
    item.tags = {"旅行", "海边"};
    const fs::path folder = f.library / "media" / item.id;
    fs::create_directories(folder);
    for (int a = 1; a <= 2; ++a) {
      for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, 8);
      }
      const std::string name = std::to_string(a) + ".jpg";
      std::ofstream(folder / name, std::ios::binary).write(bytes.data(), bytes.size());
      item.assets.push_back({AssetKind::Image, "media/" + item.id + "/" + name, std::nullopt});
    }
    f.items.push_back(std::move(item));
  }
  return made.emplace(count, std::move(f)).first->second;
}

double peak_resident_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The fixture's library exported to `dest`.
Result<ExportSummary> export_fixture(const Fixture& f, const fs::path& dest) {
  LibraryData data;
  data.library_dir = f.library;
  data.items = f.items;
  LibraryStore store(std::move(data));
  return write_markdown_archive(dest, false, "0.1.0", store);
}

void BM_ExportMarkdown(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<int>(state.range(0)));
  const fs::path dest = bench_root() / "export.zip";
  for (auto _ : state) {
    auto summary = export_fixture(f, dest);
    if (!summary) state.SkipWithError(summary.error().c_str());
  }
  state.counters["peak_rss_MiB"] = peak_resident_mib();
  state.counters["zip_MiB"] = static_cast<double>(fs::file_size(dest)) / (1024.0 * 1024.0);
  fs::remove(dest);
}

void BM_ExportThenImport(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<int>(state.range(0)));
  const fs::path dest = bench_root() / "roundtrip.zip";
  const fs::path target = bench_root() / "imported";
  ImportSummary imported;
  double import_rise = 0;
  for (auto _ : state) {
    auto summary = export_fixture(f, dest);
    if (!summary) return state.SkipWithError(summary.error().c_str());

    fs::remove_all(target);
    fs::create_directories(target / "media");
    LibraryData empty;
    empty.library_dir = target;
    LibraryStore into(std::move(empty));
    const double before = bench::status_mib("VmRSS:");
    bench::reset_peak();
    auto read = import_markdown(into, dest);
    if (!read) return state.SkipWithError(read.error().c_str());
    import_rise = bench::status_mib("VmHWM:") - before;
    imported = *read;
    if (imported.imported != summary->itemCount || imported.images != summary->imageCount) {
      return state.SkipWithError("the import did not take back every item and picture");
    }
  }
  state.counters["items"] = static_cast<double>(imported.imported);
  state.counters["images"] = static_cast<double>(imported.images);
  state.counters["import_peak_rise_MiB"] = import_rise;
  state.counters["zip_MiB"] = static_cast<double>(fs::file_size(dest)) / (1024.0 * 1024.0);
  fs::remove(dest);
  fs::remove_all(target);
}

// `zip -r -1 -q` of the same media folder, run from the library folder.
void BM_ZipBaseline(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<int>(state.range(0)));
  const fs::path dest = bench_root() / "baseline.zip";
  const std::string out = dest.string();
  for (auto _ : state) {
    fs::remove(dest);
    if (!bench::run_tool({"zip", "-r", "-1", "-q", out, "media"}, f.library)) {
      state.SkipWithError("zip failed");
    }
  }
  state.counters["zip_MiB"] = static_cast<double>(fs::file_size(dest)) / (1024.0 * 1024.0);
  fs::remove(dest);
}

BENCHMARK(BM_ExportMarkdown)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipBaseline)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportMarkdown)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipBaseline)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportThenImport)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) {
  return tessary::bench::run_benchmarks(argc, argv, tessary::bench_root());
}
