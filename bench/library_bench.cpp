// The library at 10k and 100k items: start-up load, the list reply, one capture.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>

#include "app/app_state.h"
#include "app/runtime.h"
#include "archiving/rules.h"
#include "common/raw_json.h"
#include "library/item_json.h"
#include "library/library_data.h"
#include "library/library_events.h"
#include "library/library_files.h"
#include "library/library_overview.h"
#include "library/library_store.h"
#include "library/media_figures.h"
#include "library/new_item.h"
#include "platform/atomic_file.h"
#include "platform/fake/fake_app.h"
#include "shell/dispatcher.h"
#include "shell/setup_app.h"
#include "synthetic_library.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// A library folder with items.json and one media folder per item, made once per size.
fs::path synthetic_library(int count) {
  const fs::path dir =
      fs::temp_directory_path() / ("tessary-bench-library-" + std::to_string(count));
  if (fs::exists(dir / "items.json")) return dir;
  fs::create_directories(dir / "media");
  const std::vector<Item> items = bench::synthetic_items(count);
  for (const Item& item : items) {
    const fs::path media = dir / "media" / item.id;
    fs::create_directories(media);
    std::ofstream(media / "1.jpg") << "jpeg";
  }
  bench::write_items_json(dir, items);
  return dir;
}

void BM_LoadLibrary(benchmark::State& state) {
  const fs::path dir = synthetic_library(static_cast<int>(state.range(0)));
  std::size_t items = 0;
  for (auto _ : state) {
    std::optional<LibraryData> library = load_library(dir);
    items = library->items.size();
    benchmark::DoNotOptimize(*library);
    // Freeing the library is no part of loading it (the program keeps it until it quits).
    state.PauseTiming();
    library.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["fileMB"] = static_cast<double>(fs::file_size(dir / "items.json")) / 1e6;
}

constexpr std::string_view kLoadOnce = "--load-library-once";

// The load as the program meets it at start-up: in a new process (this program run again with
// kLoadOnce), where every page the load touches is fresh. The loop above reuses pages that earlier
// rounds freed, which on a virtual machine is several times cheaper.
void BM_LoadLibraryNewProcess(benchmark::State& state) {
  const fs::path dir = synthetic_library(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int out[2];
    if (::pipe(out) != 0) return state.SkipWithError("pipe");
    const std::string self = fs::read_symlink("/proc/self/exe");
    const std::string dir_text = dir;
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(kLoadOnce.data()),
                    const_cast<char*>(dir_text.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    double seconds = -1;
    if (spawned == 0) {
      if (::read(out[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
      ::waitpid(child, nullptr, 0);
    }
    ::close(out[0]);
    if (seconds < 0) return state.SkipWithError("the loading process failed");
    state.SetIterationTime(seconds);
  }
}

// The child's side of BM_LoadLibraryNewProcess: loads once, writes the seconds it took.
int load_library_once(const char* dir) {
  const auto start = std::chrono::steady_clock::now();
  LibraryData library = load_library(dir);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (library.items.empty()) return 1;
  if (::write(STDOUT_FILENO, &seconds, sizeof seconds) != sizeof seconds) return 1;
  std::fflush(nullptr);
  std::_Exit(0);  // the library is left to the system, as the program leaves it when it quits
}

void BM_ListItemsReply(benchmark::State& state) {
  const fs::path dir = synthetic_library(static_cast<int>(state.range(0)));
  platform::FakeApp app;
  Runtime runtime{1};
  auto app_state = make_app_state(app, dir / "rules.json", nullptr, load_library(dir), Rules{});
  const CommandContext ctx{app, app_state, runtime, "main"};
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The command runs as a task: the reply is waited for.
    std::promise<Result<Json>> sent;
    std::future<Result<Json>> answer = sent.get_future();
    handle_invoke(ctx,
                  Invocation{"list_items", Json::object(), "main",
                             ReplyChannel([&](Result<Json> r) { sent.set_value(std::move(r)); })});
    std::optional<Result<Json>> reply = answer.get();
    const std::string* text = reply && *reply ? raw_json_text(**reply) : nullptr;
    bytes = text ? text->size() : 0;
    benchmark::DoNotOptimize(text);
  }
  state.counters["replyMB"] = static_cast<double>(bytes) / 1e6;
}

// A copy of a synthetic library in a folder of its own, for benchmarks that write to it.
fs::path writable_copy(int count, std::string_view name) {
  const fs::path source = synthetic_library(count);
  const fs::path dir = fs::temp_directory_path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir / "media");
  fs::copy_file(source / "items.json", dir / "items.json");
  return dir;
}

void BM_CaptureOne(benchmark::State& state) {
  const fs::path dir = writable_copy(static_cast<int>(state.range(0)), "tessary-bench-capture");
  platform::FakeApp app;
  auto app_state = make_app_state(app, dir / "rules.json", nullptr, load_library(dir), Rules{});
  int n = 0;
  for (auto _ : state) {
    Item item = new_item("https://x.com/a/status/" + std::to_string(++n), "X");
    benchmark::DoNotOptimize(
        app_state->library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
          ChangedItems what = ChangedItems::item(item.id);
          library.items.push_back(std::move(item));
          return items_change(std::move(what), [](LibraryData& l) { l.items.pop_back(); });
        }));
    state.PauseTiming();
    app_state->library_store->lock()->items.pop_back();
    state.ResumeTiming();
  }
  fs::remove_all(dir);
}

// items.json's text for the whole library, the part of every save that is not the disk's.
void BM_ItemsPrettyText(benchmark::State& state) {
  const LibraryData library = load_library(synthetic_library(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    std::string text = items_pretty_text(library.items);
    benchmark::DoNotOptimize(text);
  }
}

// `update_item` end to end, as its caller meets it: the change, serialising items.json,
// writing and syncing the temporary file, the rename and the folder's sync.
void BM_UpdateItem(benchmark::State& state) {
  const fs::path dir = writable_copy(static_cast<int>(state.range(0)), "tessary-bench-update");
  platform::FakeApp app;
  Runtime runtime{1};
  auto app_state = make_app_state(app, dir / "rules.json", nullptr, load_library(dir), Rules{});
  const CommandContext ctx{app, app_state, runtime, "main"};
  const std::string id = app_state->library_store->lock()->items[state.range(0) / 2].id;
  int n = 0;
  auto update = [&] {
    std::promise<bool> replied;
    Json args = {{"id", id}, {"patch", {{"title", "标题 " + std::to_string(++n)}}}};
    handle_invoke(ctx, Invocation{"update_item", std::move(args), "main",
                                  ReplyChannel([&](Result<Json> r) { replied.set_value(bool(r)); })});
    return replied.get_future().get();
  };
  // The first save after loading writes every item's text afresh; later saves only the changed.
  const auto first_start = std::chrono::steady_clock::now();
  if (!update()) return state.SkipWithError("update_item failed");
  state.counters["firstMs"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first_start)
          .count();
  for (auto _ : state) {
    if (!update()) return state.SkipWithError("update_item failed");
  }
  state.counters["fileMB"] = static_cast<double>(fs::file_size(dir / "items.json")) / 1e6;
  fs::remove_all(dir);
}

// The limit for BM_UpdateItem: the same bytes, already in memory, written and synced the same way
// (temporary file, fsync, rename, fsync of the folder).
void BM_WriteSameBytes(benchmark::State& state) {
  const fs::path dir = writable_copy(static_cast<int>(state.range(0)), "tessary-bench-write");
  std::string bytes;
  {
    std::ifstream in(dir / "items.json", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (auto _ : state) {
    if (!platform::write_file_atomically(dir / "items.json", bytes))
      return state.SkipWithError("write");
  }
  state.counters["fileMB"] = static_cast<double>(bytes.size()) / 1e6;
  fs::remove_all(dir);
}

// Empties the kernel's page, dentry and inode caches (root only), so that the next walk reads the
// disk as at the first open after a start of the machine.
bool drop_caches() {
  ::sync();
  std::ofstream out("/proc/sys/vm/drop_caches");
  out << "3" << std::endl;
  return static_cast<bool>(out);
}

// `du -sb` of the folder, the least a walk of it can cost; its seconds.
double du_seconds(const fs::path& folder) {
  const auto start = std::chrono::steady_clock::now();
  const std::string command = "du -sb '" + folder.string() + "' > /dev/null";
  if (std::system(command.c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `library_info` as the program runs it, on a library store of its own (nothing kept yet: the
// first open of the settings page), from a thread standing for the window's: the time to the
// reply, and the longest the window's thread was held up meanwhile (the call itself, then each
// wait for the library lock while the reply is made elsewhere).
struct FirstCall {
  double seconds = 0;
  double longest_stall = 0;
  bool ok = false;
};

FirstCall first_library_info(const LibraryData& library) {
  platform::FakeApp app;
  Runtime runtime{2};
  auto app_state = make_app_state(app, library.library_dir / "rules.json", nullptr,
                                  LibraryData(library), Rules{});
  const CommandContext ctx{app, app_state, runtime, "main"};
  auto reply = std::make_shared<std::promise<Result<Json>>>();
  std::future<Result<Json>> answer = reply->get_future();
  using Clock = std::chrono::steady_clock;
  FirstCall out;
  const auto start = Clock::now();
  handle_invoke(ctx, Invocation{"library_info", Json::object(), "main",
                                ReplyChannel([reply](Result<Json> r) {
                                  reply->set_value(std::move(r));
                                })});
  out.longest_stall = std::chrono::duration<double>(Clock::now() - start).count();
  while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    const auto before = Clock::now();
    { auto held = app_state->library_store->lock(); }
    out.longest_stall = std::max(
        out.longest_stall, std::chrono::duration<double>(Clock::now() - before).count());
  }
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  out.ok = answer.get().has_value();
  runtime.join();
  return out;
}

// The settings page asks for the library's figures at every open and after every change; the
// first call walks the whole media folder. Cold (caches dropped before each round: range(1) = 1,
// root only) or warm, beside `du -sb` of the same folder measured the same way in the same round.
void BM_LibraryInfoFirstCall(benchmark::State& state) {
  const fs::path dir = synthetic_library(static_cast<int>(state.range(0)));
  const bool cold = state.range(1) != 0;
  const LibraryData library = load_library(dir);
  double du_total = 0, stall = 0;
  for (auto _ : state) {
    if (cold && !drop_caches()) return state.SkipWithError("dropping the caches needs root");
    const double du = du_seconds(dir / "media");
    if (du < 0) return state.SkipWithError("du failed");
    du_total += du;
    if (cold) drop_caches();
    const FirstCall call = first_library_info(library);
    if (!call.ok) return state.SkipWithError("library_info failed");
    state.SetIterationTime(call.seconds);
    stall = std::max(stall, call.longest_stall);
  }
  const double du_mean = du_total / static_cast<double>(state.iterations());
  state.counters["du_ms"] = du_mean * 1000;
  state.counters["main_stall_ms"] = stall * 1000;
}

// The same figures as `library_info` gives them: the media sizes kept by the library store, warm
// (walked once before the timing).
void BM_LibraryInfoKept(benchmark::State& state) {
  LibraryStore store(load_library(synthetic_library(static_cast<int>(state.range(0)))));
  auto library = store.lock();
  const MediaFigures warm = store.media_sizes().figures(*library);
  if (warm != measure_media_figures(*library)) return state.SkipWithError("figures differ");
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        library_info_json(*library, store.media_sizes().figures(*library), "1.0.0", ""));
  }
}

// The kept figures when one item's media changed since the last call: its folder walked again.
void BM_LibraryInfoOneChanged(benchmark::State& state) {
  LibraryStore store(load_library(synthetic_library(static_cast<int>(state.range(0)))));
  auto library = store.lock();
  (void)store.media_sizes().figures(*library);
  Item& item = library->items[library->items.size() / 2];
  for (auto _ : state) {
    item.status = item.status == ItemStatus::Ready ? ItemStatus::Failed : ItemStatus::Ready;
    benchmark::DoNotOptimize(
        library_info_json(*library, store.media_sizes().figures(*library), "1.0.0", ""));
  }
}

BENCHMARK(BM_LoadLibrary)->Arg(10'000)->Arg(100'000)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLibraryNewProcess)
    ->Arg(100'000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListItemsReply)
    ->Arg(10'000)
    ->Arg(100'000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryInfoFirstCall)
    ->ArgNames({"items", "cold"})
    ->Args({10'000, 0})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryInfoKept)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryInfoOneChanged)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureOne)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemsPrettyText)->Arg(100'000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSameBytes)->Arg(100'000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateItem)->Arg(100'000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) {
  if (argc == 3 && argv[1] == tessary::kLoadOnce) return tessary::load_library_once(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
