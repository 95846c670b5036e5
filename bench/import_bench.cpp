// The Markdown ZIP import of an export-shaped archive into an empty library, beside `unzip -q` of
// the same archive into a folder. Each item is a note and two 50 KiB pictures, so 6,666 items
// (20,000 entries with manifest.json and the catalog) are the most the import's entry limit lets
// through; an export of 10k items holds 30,002 entries and is refused as too many files. The
// archive is laid out as the export writes it (index.md deflated, pictures stored, manifest.json
// and the catalog at the top) by a Python script, so that this process's peak resident memory is
// the import's own.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_files.h"
#include "export/markdown_import.h"
#include "library/library_store.h"

extern char** environ;

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMakeArchive = R"(import os, sys, zipfile
path, count = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(path, 'w') as z:
    for n in range(1, count + 1):
        folder = 'items/%04d-周末去海边的第%d次旅行' % (n, n)
        note = ('---\ntessary_format: 1\nid: "%08x-0000-4000-8000-000000000000"\n'
                'title: "周末去海边的第%d次旅行"\nsource: "https://www.xiaohongshu.com/explore/%d"\n'
                'platform: "小红书"\nauthor: "作者"\ncollection: "收件箱"\ntags:\n  - "旅行"\n'
                '  - "海边"\ncreated_at: "2024-01-01T00:00:00Z"\nfavorite: false\n---\n\n'
                '# 周末去海边的第%d次旅行\n\n' % (n, n, 100000000 + n, n))
        note += '今天天气很好，我们沿着海岸线走了很久。\n' * 5
        note += '\n![图 1](images/001.jpg)\n\n![图 2](images/002.jpg)\n'
        z.writestr(zipfile.ZipInfo(folder + '/index.md'), note, zipfile.ZIP_DEFLATED)
        for k in (1, 2):
            z.writestr(zipfile.ZipInfo(folder + '/images/%03d.jpg' % k), os.urandom(50 * 1024),
                       zipfile.ZIP_STORED)
    z.writestr(zipfile.ZipInfo('manifest.json'), '{"items": []}', zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo('index.md'), '---\ntessary_catalog: 1\n---\n', zipfile.ZIP_DEFLATED)
)";

fs::path bench_root() {
  return bench::scratch_folder("import");
}

const fs::path& archive(int count) {
  static const fs::path path = [count] {
    fs::path zip = bench_root() / ("export-" + std::to_string(count) + ".zip");
    if (!bench::run_tool(
            {"python3", "-c", std::string(kMakeArchive), zip.string(), std::to_string(count)})) {
      return fs::path();
    }
    return zip;
  }();
  return path;
}

double peak_resident_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ImportMarkdown(benchmark::State& state) {
  const fs::path& zip = archive(static_cast<int>(state.range(0)));
  if (zip.empty()) return state.SkipWithError("archive not made");
  const fs::path library = bench_root() / "library";
  ImportSummary summary;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(library);
    fs::create_directories(library / "media");
    LibraryData data;
    data.library_dir = library;
    LibraryStore store(std::move(data));
    state.ResumeTiming();
    auto imported = import_markdown(store, zip);
    if (!imported) return state.SkipWithError(imported.error().c_str());
    summary = *imported;
  }
  state.counters["items"] = static_cast<double>(summary.imported);
  state.counters["images"] = static_cast<double>(summary.images);
  state.counters["peak_rss_MiB"] = peak_resident_mib();
  state.counters["zip_MiB"] = static_cast<double>(fs::file_size(zip)) / (1024.0 * 1024.0);
  fs::remove_all(library);
}

void BM_UnzipBaseline(benchmark::State& state) {
  const fs::path& zip = archive(static_cast<int>(state.range(0)));
  if (zip.empty()) return state.SkipWithError("archive not made");
  const fs::path out = bench_root() / "unzipped";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    if (!bench::run_tool({"unzip", "-q", zip.string(), "-d", out.string()})) {
      return state.SkipWithError("unzip failed");
    }
  }
  fs::remove_all(out);
}

BENCHMARK(BM_ImportMarkdown)->Arg(6'666)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnzipBaseline)->Arg(6'666)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) {
  return tessary::bench::run_benchmarks(argc, argv, tessary::bench_root());
}
