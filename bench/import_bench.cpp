// The Markdown ZIP import of an export-shaped archive into an empty library, beside `unzip -q` of
// the same archive into a folder. Each item is a note and two 50 KiB pictures: 10k items make
// 30,002 entries. The archive is laid out as the export writes it (index.md deflated, pictures
// stored, manifest.json and the catalog at the top) by a Python script, so that this process's
// peak resident memory is the import's own.
//
// Beside it, 20,000 short notes without picture links, all in one folder against each in a folder
// of its own: a note without links takes the pictures of its folder, so the first must not cost
// more than the second because every note looks through its neighbours.
//
// The caps on notes: what the program's own export of its largest library (100,000 synthetic
// items) holds in note files, which the cap on all notes of one archive is fitted to; two note
// bombs (16 notes of 60 MiB of "word ", 60 notes of 60 MiB of spaces), which must be refused at
// once with the library untouched; and notes of 6 MiB each up to about 120 MiB in all, whose
// import may raise the peak by no more than twice the text it adds. Each reports its peak rise
// (VmHWM is reset before each import).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.h"
#include "common/zip_reader.h"
#include "export/file_kind.h"
#include "export/markdown_archive.h"
#include "export/markdown_import.h"
#include "library/library_store.h"
#include "synthetic_library.h"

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

// Notes of one repeated piece: count notes of `mib` MiB each of the piece, deflated.
constexpr std::string_view kMakeBomb = R"(import sys, zipfile
path, count, mib, piece = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
text = (piece * ((mib << 20) // len(piece) + 1))[:mib << 20]
with zipfile.ZipFile(path, 'w') as z:
    for n in range(count):
        z.writestr(zipfile.ZipInfo('notes/%03d/index.md' % n), text, zipfile.ZIP_DEFLATED)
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

// An empty library in the scratch folder, its folder made afresh.
LibraryData empty_library(const fs::path& library) {
  fs::remove_all(library);
  fs::create_directories(library / "media");
  LibraryData data;
  data.library_dir = library;
  return data;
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
  std::string refused;
  double rise = 0;
  std::uint64_t text_bytes = 0;
  std::uint64_t items_json = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LibraryStore store(empty_library(library));
    const double before = bench::status_mib("VmRSS:");
    bench::reset_peak();
    state.ResumeTiming();
    auto imported = import_markdown(store, zip);
    state.PauseTiming();
    rise = bench::status_mib("VmHWM:") - before;
    if (imported) {
      summary = *imported;
      text_bytes = 0;
      for (const Item& item : store.lock()->items)
        text_bytes += item.title.size() + item.text.size();
      items_json = fs::exists(library / "items.json") ? fs::file_size(library / "items.json") : 0;
    } else {
      refused = imported.error();
      items_json = fs::exists(library / "items.json") ? fs::file_size(library / "items.json") : 0;
    }
    state.ResumeTiming();
  }
  if (!refused.empty()) state.SetLabel("refused: " + refused);
  state.counters["items"] = static_cast<double>(summary.imported);
  state.counters["images"] = static_cast<double>(summary.images);
  state.counters["peak_rss_MiB"] = peak_resident_mib();
  state.counters["peak_rise_MiB"] = rise;
  state.counters["text_MiB"] = static_cast<double>(text_bytes) / (1024.0 * 1024.0);
  state.counters["items_json_MiB"] = static_cast<double>(items_json) / (1024.0 * 1024.0);
  state.counters["zip_MiB"] = static_cast<double>(fs::file_size(zip)) / (1024.0 * 1024.0);
  fs::remove_all(library);
}

// An archive of `count` notes of `mib` MiB of `piece` each, made once per run.
fs::path bomb(int count, int mib, const std::string& piece) {
  const fs::path zip = bench_root() / ("bomb-" + std::to_string(count) + "x" + std::to_string(mib) +
                                       "-" + std::to_string(piece.size()) + ".zip");
  if (fs::exists(zip)) return zip;
  const bool ok = bench::run_tool({"python3", "-c", std::string(kMakeBomb), zip.string(),
                                   std::to_string(count), std::to_string(mib), piece});
  return ok ? zip : fs::path();
}

// 16 notes of 60 MiB of "word ".
void BM_ImportWordBomb(benchmark::State& state) {
  import_archive(state, bomb(16, 60, "word "));
}

// 60 notes of 60 MiB of spaces.
void BM_ImportSpaceBomb(benchmark::State& state) {
  import_archive(state, bomb(60, 60, " "));
}

// 20 notes of 6 MiB of "word ": 120 MiB of text, within both caps.
void BM_ImportLargeNotes(benchmark::State& state) {
  import_archive(state, bomb(20, 6, "word "));
}

// 20,000 notes imported into a library of `range(0)` items while another thread reads the library
// (as get_settings does) every millisecond: the longest such read's wait for the library's lock.
void BM_ReaderWaitDuringImport(benchmark::State& state) {
  const fs::path& zip = archive("own", 20'000);
  if (zip.empty()) return state.SkipWithError("archive not made");
  const fs::path library = bench_root() / "library";
  double longest = 0;
  int reads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LibraryData data = empty_library(library);
    data.items = bench::synthetic_items(static_cast<int>(state.range(0)));
    LibraryStore store(std::move(data));
    std::atomic<bool> done = false;
    std::thread reader([&] {
      while (!done) {
        const auto asked = std::chrono::steady_clock::now();
        { (void)store.lock()->settings; }
        const std::chrono::duration<double, std::milli> waited =
            std::chrono::steady_clock::now() - asked;
        longest = std::max(longest, waited.count());
        ++reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    state.ResumeTiming();
    auto imported = import_markdown(store, zip);
    done = true;
    reader.join();
    if (!imported) return state.SkipWithError(imported.error().c_str());
  }
  state.counters["longest_read_wait_ms"] = longest;
  state.counters["reads"] = reads;
  fs::remove_all(library);
}

// The note files of the program's own export of `count` synthetic items (each with three pictures,
// written as one-byte files so that their lines are in the notes): their declared sizes in all
// (the catalog index.md with them, manifest.json apart: the import reads it as no note), and the
// largest item note.
void BM_ExportedNoteBytes(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const fs::path library = bench_root() / "synthetic";
  LibraryData data;
  data.library_dir = library;
  data.items = bench::synthetic_items(count);
  for (const Item& item : data.items) {
    fs::create_directories(library / "media" / item.id);
    for (const Asset& asset : item.assets) std::ofstream(library / asset.file) << "p";
  }
  LibraryStore store(std::move(data));
  const fs::path zip = bench_root() / "synthetic.zip";
  std::uint64_t notes = 0;
  std::uint64_t largest = 0;
  std::uint64_t manifest = 0;
  std::uint64_t catalog = 0;
  for (auto _ : state) {
    auto written = write_markdown_archive(zip, false, "bench", store);
    if (!written) return state.SkipWithError(written.error().c_str());
  }
  auto reader = ZipReader::open(zip);
  if (!reader) return state.SkipWithError(reader.error().c_str());
  for (std::uint64_t i = 0; i < reader->entry_count(); ++i) {
    auto entry = reader->entry(i);
    if (!entry || !has_note_extension(entry->name)) continue;
    if (entry->name == "manifest.json") {
      manifest = entry->declared_size;
      continue;
    }
    if (entry->name == "index.md") catalog = entry->declared_size;
    notes += entry->declared_size;
    if (entry->name != "index.md") largest = std::max(largest, entry->declared_size);
  }
  state.counters["notes_MiB"] = static_cast<double>(notes) / (1024.0 * 1024.0);
  state.counters["largest_note_KiB"] = static_cast<double>(largest) / 1024.0;
  state.counters["catalog_MiB"] = static_cast<double>(catalog) / (1024.0 * 1024.0);
  state.counters["manifest_MiB"] = static_cast<double>(manifest) / (1024.0 * 1024.0);
  state.counters["zip_MiB"] = static_cast<double>(fs::file_size(zip)) / (1024.0 * 1024.0);
  fs::remove(zip);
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

BENCHMARK(BM_ExportedNoteBytes)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportWordBomb)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportSpaceBomb)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportLargeNotes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReaderWaitDuringImport)
    ->Arg(0)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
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
