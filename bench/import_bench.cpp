// The Markdown ZIP import of an export-shaped archive into an empty library, beside `unzip -q` of
// the same archive into a folder. Each item is a note and two 50 KiB pictures: 10k items make
// 30,002 entries. The archive is laid out as the export writes it (index.md deflated, pictures
// stored, manifest.json and the catalog at the top) by a Python script, so that this process's
// peak resident memory is the import's own.
//
// Beside it, 20,000 short notes without picture links, all in one folder against each in a folder
// of its own: a note without links takes the pictures of its folder, so the first must not cost
// more than the second because every note looks through its neighbours.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>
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

constexpr std::string_view kMakeNotes = R"(import sys, zipfile
path, count, layout = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with zipfile.ZipFile(path, 'w') as z:
    for n in range(1, count + 1):
        name = 'notes/%05d.md' % n if layout == 'one' else 'notes/%05d/index.md' % n
        z.writestr(zipfile.ZipInfo(name), '# 第%d篇笔记\n\n今天天气很好。\n' % n, zipfile.ZIP_DEFLATED)
)";

fs::path bench_root() {
  return bench::scratch_folder("import");
}

// The archive of that shape and size, made once per run.
const fs::path& archive(const std::string& shape, int count) {
  static std::map<std::string, fs::path> made;
  const std::string key = shape + "-" + std::to_string(count);
  if (auto found = made.find(key); found != made.end()) return found->second;
  fs::path zip = bench_root() / (key + ".zip");
  const bool ok = shape == "export" ? bench::run_tool({"python3", "-c", std::string(kMakeArchive),
                                                       zip.string(), std::to_string(count)})
                                    : bench::run_tool({"python3", "-c", std::string(kMakeNotes),
                                                       zip.string(), std::to_string(count), shape});
  return made.emplace(key, ok ? zip : fs::path()).first->second;
}

double peak_resident_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void import_archive(benchmark::State& state, const fs::path& zip) {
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

void BM_ImportMarkdown(benchmark::State& state) {
  import_archive(state, archive("export", static_cast<int>(state.range(0))));
}

// Notes without picture links, all in one folder.
void BM_ImportNotesInOneFolder(benchmark::State& state) {
  import_archive(state, archive("one", static_cast<int>(state.range(0))));
}

// The same notes, each in a folder of its own.
void BM_ImportNotesInOwnFolders(benchmark::State& state) {
  import_archive(state, archive("own", static_cast<int>(state.range(0))));
}

void BM_UnzipBaseline(benchmark::State& state) {
  const fs::path& zip = archive("export", static_cast<int>(state.range(0)));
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

BENCHMARK(BM_ImportMarkdown)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnzipBaseline)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportNotesInOwnFolders)
    ->Arg(5'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ImportNotesInOneFolder)
    ->Arg(5'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) {
  return tessary::bench::run_benchmarks(argc, argv, tessary::bench_root());
}
