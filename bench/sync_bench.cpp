// save_items with WebDAV sync on, at 10k items and 20k media files: the library write plus change
// tracking (journal read or kept, every item serialised, every media file's metadata read), beside
// the same save with sync off. Also the journal's cold read and its write.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "library/library_files.h"
#include "sync/journal.h"
#include "sync/sync_state.h"
#include "synthetic_library.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr int kItems = 10'000;

// A library of 10k items with two media files each, sync on, its journal made by a first save.
struct SyncedLibrary {
  fs::path dir = fs::temp_directory_path() / "tessary-bench-sync";
  LibraryData library;

  SyncedLibrary() {
    fs::remove_all(dir);
    fs::create_directories(dir / "media");
    library.library_dir = dir;
    library.items = bench::synthetic_items(kItems);
    for (Item& item : library.items) {
      item.assets.resize(2);
      item.assets[1].videoFile.reset();
      fs::create_directories(dir / "media" / item.id);
      for (const Asset& asset : item.assets) std::ofstream(dir / asset.file) << "jpeg";
    }
    library.settings.webdavSyncEnabled = true;
    library.settings.webdavAddress = "https://dav.example/remote";
    library.settings.webdavUsername = "ann";
    set_items_saved_hook(update_journal_from_library);
    if (!save_items(library)) throw std::runtime_error("first save failed");
    if (!fs::exists(dir / kJournalFileName)) throw std::runtime_error("no journal");
  }
  ~SyncedLibrary() {
    set_items_saved_hook({});
    fs::remove_all(dir);
  }
};

SyncedLibrary& synced() {
  static SyncedLibrary library;
  return library;
}

void BM_SaveItemsSyncOff(benchmark::State& state) {
  LibraryData& library = synced().library;
  library.settings.webdavSyncEnabled = false;
  for (auto _ : state) benchmark::DoNotOptimize(save_items(library));
  library.settings.webdavSyncEnabled = true;
}

void BM_SaveItemsSyncOnNothingChanged(benchmark::State& state) {
  LibraryData& library = synced().library;
  for (auto _ : state) {
    auto saved = save_items(library);
    if (!saved) state.SkipWithError(saved.error().c_str());
  }
}

void BM_SaveItemsSyncOnOneChanged(benchmark::State& state) {
  LibraryData& library = synced().library;
  int n = 0;
  for (auto _ : state) {
    ++n;
    library.items[static_cast<std::size_t>(n % kItems)].title = "改 " + std::to_string(n);
    auto saved = save_items(library);
    if (!saved) state.SkipWithError(saved.error().c_str());
  }
}

// What every save would cost without the kept journal: reading sync-state.json.
void BM_LoadJournalCold(benchmark::State& state) {
  const fs::path& dir = synced().dir;
  state.counters["MB"] = static_cast<double>(fs::file_size(dir / kJournalFileName)) / 1e6;
  for (auto _ : state) benchmark::DoNotOptimize(load_journal(dir));
}

void BM_SaveJournal(benchmark::State& state) {
  const fs::path& dir = synced().dir;
  const Journal journal = *load_journal(dir);
  for (auto _ : state) {
    benchmark::DoNotOptimize(save_journal(dir / "bench-copy.json", journal));
  }
}

BENCHMARK(BM_SaveItemsSyncOff)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SaveItemsSyncOnNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SaveItemsSyncOnOneChanged)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LoadJournalCold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveJournal)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tessary

BENCHMARK_MAIN();
