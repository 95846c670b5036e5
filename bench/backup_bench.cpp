// Backup and restore of a 1 GB library (10k items, one media file each of 8 KB to 250 KB,
// incompressible), each beside the tools doing the same job in the same run: a local backup beside
// `zip -r -0 -q` and `zip -r -q`; a WebDAV backup (rclone's WebDAV server on 127.0.0.1) beside
// `zip -r -q` followed by `curl -T`; a local restore beside `unzip -q`; a WebDAV restore beside
// `curl -o` and `unzip -q`. Peak resident memory is reported after each.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "library/library_files.h"
#include "library/library_store.h"
#include "sync/backup_archive.h"
#include "sync/backup_request.h"
#include "sync/backup_run.h"
#include "sync/restore_run.h"
#include "synthetic_library.h"

// Declared here so posix_spawnp in Rclone can hand the spawned server this process's own
// environment.
extern char** environ;

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr int kItems = 10'000;
constexpr std::size_t kSizes[] = {8 << 10, 40 << 10, 100 << 10, 250 << 10};

// Made once per process and named with the pid, so two runs at the same time never share a folder;
// main removes the whole tree after the benchmarks.
fs::path root() {
  static const fs::path path = [] {
    fs::path p = fs::temp_directory_path() / ("tessary-backup-bench-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return path;
}

fs::path library() {
  return root() / "data" / "Library";
}

// Builds the library at most once however many benchmarks call it, so every benchmark reads the
// same files.
void make_library() {
  static bool made = false;
  if (made) return;
  made = true;
  fs::create_directories(library() / "media");
  bench::write_items_json(library(), bench::synthetic_items(kItems));
  std::ofstream(library() / "collections.json") << R"({"folders":["收件箱"],"tags":[]})";
  // A fixed seed gives the same bytes on every run, and fresh random bytes per file keep the media
  // incompressible.
  std::mt19937_64 random(7);
  std::string bytes(kSizes[3], '\0');
  // The whole 250 KiB buffer is refilled for each item but only the first kSizes[n % 4] bytes are
  // written, e.g. item 5 gets 40 KiB and item 7 gets 250 KiB.
  for (int n = 0; n < kItems; ++n) {
    for (auto& c : bytes) c = static_cast<char>(random());
    const fs::path folder = library() / "media" / ("item-" + std::to_string(n));
    fs::create_directories(folder);
    std::ofstream(folder / "a.jpg", std::ios::binary).write(bytes.data(), kSizes[n % 4]);
  }
}

// Any nonzero exit, such as a missing zip, curl or unzip, aborts the whole run instead of timing a
// failed command.
void shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

// On Linux ru_maxrss is the process's peak in KiB since it started, so the figure never falls from
// one benchmark to the next and includes earlier peaks.
void report_memory(benchmark::State& state) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// rclone's WebDAV server on a loopback port, for the whole run.
struct Rclone {
  Rclone() {
    // Port from the pid, always within 20000 to 39999; pid 12345 gives 32345.
    port = 20000 + static_cast<int>(::getpid() % 20000);
    fs::create_directories(root() / "dav");
    // An empty config file for rclone, written fresh for the run.
    std::ofstream(root() / "rclone.conf") << "";
    const std::string addr = "127.0.0.1:" + std::to_string(port);
    const std::string data = (root() / "dav").string();
    const std::string conf = (root() / "rclone.conf").string();
    const char* argv[] = {"rclone",     "serve",      "webdav", data.c_str(), "--addr",
                          addr.c_str(), "--user",     "u",      "--pass",     "p",
                          "--config",   conf.c_str(), "-q",     nullptr};
    ::posix_spawnp(&pid, "rclone", nullptr, nullptr, const_cast<char**>(argv), environ);
    // Polls the server with curl every 50 ms, up to 200 tries (about 10 s), and continues once one
    // request succeeds or the tries run out.
    for (int i = 0; i < 200; ++i) {
      if (std::system(("curl -s -o /dev/null -u u:p http://" + addr + "/").c_str()) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~Rclone() {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
  pid_t pid = -1;
  int port = 0;
};

// A function-local static: the server starts at the first call, including the first settings()
// call, and is stopped by the destructor at program exit.
Rclone& rclone() {
  static Rclone server;
  return server;
}

// Calling this for any destination, "local" included, starts the WebDAV server because it asks for
// its address; the password is given separately to run_backup and run_restore.
Settings settings(const std::string& destination) {
  Settings s;
  s.backupDestination = destination;
  s.backupLocalDir = (root() / "backups").string();
  s.webdavAddress = rclone().url();
  s.webdavUsername = "u";
  return s;
}

void BM_BackupLocal(benchmark::State& state) {
  make_library();
  auto client = HttpClient::create();
  for (auto _ : state) {
    // Emptied before each iteration so every backup writes into an empty folder.
    fs::remove_all(root() / "backups");
    fs::create_directories(root() / "backups");
    // Password "" for the local backup; client is dereferenced twice to reach the client object.
    auto reply = run_backup(settings("local"), library(), "", **client);
    if (!reply) state.SkipWithError(reply.error().c_str());
  }
  report_memory(state);
}

void BM_ZipStoredLocal(benchmark::State& state) {
  make_library();
  for (auto _ : state) {
    // The old archive is removed first because zip would otherwise update an existing archive
    // rather than write a new one; -0 stores entries uncompressed.
    shell("cd '" + library().string() + "' && rm -f ../z.zip && zip -r -0 -q ../z.zip items.json " +
          "collections.json media");
  }
}

void BM_ZipDeflatedLocal(benchmark::State& state) {
  make_library();
  for (auto _ : state) {
    shell("cd '" + library().string() + "' && rm -f ../z.zip && zip -r -q ../z.zip items.json " +
          "collections.json media");
  }
}

void BM_BackupWebDav(benchmark::State& state) {
  make_library();
  auto client = HttpClient::create();
  for (auto _ : state) {
    // Each iteration uploads to the same server with password "p"; nothing on the server is
    // cleared between iterations.
    auto reply = run_backup(settings("webdav"), library(), "p", **client);
    if (!reply) state.SkipWithError(reply.error().c_str());
  }
  report_memory(state);
}

void BM_ZipThenCurlUpload(benchmark::State& state) {
  make_library();
  for (auto _ : state) {
    shell("cd '" + library().string() + "' && rm -f ../z.zip && zip -r -q ../z.zip items.json " +
          "collections.json media && curl -s -f -u u:p -T ../z.zip " + rclone().url() + "/z.zip");
  }
}

void BM_ZipStoredThenCurlUpload(benchmark::State& state) {
  make_library();
  for (auto _ : state) {
    shell("cd '" + library().string() + "' && rm -f ../z.zip && zip -r -0 -q ../z.zip " +
          "items.json collections.json media && curl -s -f -u u:p -T ../z.zip " + rclone().url() +
          "/z.zip");
  }
}

// The backup is made once, before the loop, so only the restores are timed, each from that same
// backup.
void restore_with(benchmark::State& state, const std::string& destination) {
  make_library();
  auto client = HttpClient::create();
  fs::create_directories(root() / "backups");
  if (!run_backup(settings(destination), library(), "p", **client)) std::abort();
  LibraryStore store(load_library(library()));
  // The settings are set through the store's lock, so run_restore reads the given destination from
  // the store.
  store.lock()->settings = settings(destination);
  std::timed_mutex sync_lock;
  for (auto _ : state) {
    auto reply = run_restore(store, sync_lock, "p", **client, {});
    if (!reply) state.SkipWithError(reply.error().c_str());
  }
  report_memory(state);
}

void BM_RestoreLocal(benchmark::State& state) {
  restore_with(state, "local");
}
void BM_RestoreWebDav(benchmark::State& state) {
  restore_with(state, "webdav");
}

// The stored archive, library()/../z.zip, which is root()/data/z.zip, is built once outside the
// timed loop.
void BM_Unzip(benchmark::State& state) {
  make_library();
  shell("cd '" + library().string() + "' && rm -f ../z.zip && zip -r -0 -q ../z.zip items.json " +
        "collections.json media");
  for (auto _ : state) {
    // The output folder is removed first so unzip never finds files already there.
    shell("rm -rf '" + (root() / "out").string() + "' && unzip -q '" +
          (root() / "data" / "z.zip").string() + "' -d '" + (root() / "out").string() + "'");
  }
}

void BM_CurlDownloadThenUnzip(benchmark::State& state) {
  make_library();
  shell("cd '" + library().string() + "' && rm -f ../z.zip && zip -r -0 -q ../z.zip items.json " +
        "collections.json media && curl -s -f -u u:p -T ../z.zip " + rclone().url() + "/z.zip");
  for (auto _ : state) {
    // Both the earlier download and the earlier output are removed, so each iteration downloads
    // and unpacks from scratch.
    shell("rm -rf '" + (root() / "out").string() + "' '" + (root() / "d.zip").string() +
          "' && curl -s -f -u u:p -o '" + (root() / "d.zip").string() + "' " + rclone().url() +
          "/z.zip && unzip -q '" + (root() / "d.zip").string() + "' -d '" +
          (root() / "out").string() + "'");
  }
}

// Benchmarks run in the order registered here, with fixed iteration counts and wall-clock time.
BENCHMARK(BM_BackupLocal)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipStoredLocal)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipDeflatedLocal)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackupWebDav)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipThenCurlUpload)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipStoredThenCurlUpload)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RestoreLocal)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Unzip)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RestoreWebDav)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlDownloadThenUnzip)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(tessary::root());
  return 0;
}
