// The first sync pass of a fresh journal (items of one media file each) to Apache httpd on
// 127.0.0.1, beside `rclone copy` of the same media folder to the same server, one transfer at a
// time as the pass works and with rclone's default four; the pass's peak memory at 100 and 1,000
// items and at ten times the media size; then an idle pass at 1,000 published files with its
// requests by method (Apache's access log) and the local files it rewrites, beside the same HEAD
// requests sent by curl's command line.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "archiving/rules.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "net/http_client.h"
#include "platform/fake/fake_app.h"
#include "shell/setup_app.h"
#include "sync/journal.h"
#include "sync/run_sync.h"
#include "sync/sync_state.h"
#include "synthetic_library.h"

// Handed to posix_spawnp, so every spawned tool inherits this process's environment.
extern char** environ;

namespace tessary {
namespace {

namespace fs = std::filesystem;

// One account shared by the server's password file, the program's stored secret, and the rclone
// and curl clients.
constexpr const char* kUser = "ann";
constexpr const char* kPassword = "s3cret";

// mkdtemp replaces the six X's with a unique suffix and creates the folder with owner-only access.
// If it fails, this throws rather than returning a path.
fs::path fresh_folder(const std::string& prefix) {
  std::string pattern = (fs::path("/tmp") / prefix).string() + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  return pattern;
}

// Starts argv[0], searched on PATH, without waiting; its output and errors are appended to log.
// The char* array points into argv's strings, which outlive the call, and the trailing null ends
// the list.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& log) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opens the log as descriptor 1 in the child, then copies it to 2. In the other order, stderr
  // would keep the parent's descriptor.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A nonzero result means the child never started, so there is no pid to return.
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

// The program's exit status; children are waited for here, not reaped by a SIGCHLD setting.
int run_to_end(const std::vector<std::string>& argv, const fs::path& log) {
  // With SIGCHLD ignored, the kernel would reap children itself and waitpid would fail with
  // ECHILD, so the default disposition is restored before spawning.
  std::signal(SIGCHLD, SIG_DFL);
  const pid_t pid = spawn(argv, log);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A child killed by a signal reports 128 plus the signal number, as shells do: SIGKILL (9) gives
  // 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string output_of(const std::string& command) {
  // pclose as the deleter closes the pipe on every exit path, a thrown exception included.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Binding to port 0 lets the kernel pick an unused loopback port, which getsockname reads back.
// The socket is closed before Apache binds the same number.
std::uint16_t free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// True when a TCP connect to the loopback port succeeds; used to poll until Apache listens.
bool accepts(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Apache httpd with mod_dav at /dav/ (Basic authorisation, Apache's default keep-alive), logging
// each request's method. As root it runs as nobody, who owns its folder.
class Apache {
 public:
  // Members initialise in declaration order, so dir_ exists before the port is chosen; the config,
  // password file and logs all live under dir_.
  Apache() : dir_(fresh_folder("tessary-bench-apache")), port_(free_port()) {
    fs::create_directories(dir_ / "root" / "dav");
    fs::create_directories(dir_ / "lock");
    const fs::path log = dir_ / "server.log";
    // -c creates the password file, and -b takes the password from the arguments.
    if (run_to_end({"htpasswd", "-cb", (dir_ / "passwd").string(), kUser, kPassword}, log) != 0) {
      throw std::runtime_error("htpasswd failed");
    }
    std::string conf;
    // Each name becomes one LoadModule line; for example, dav_fs gives "LoadModule dav_fs_module
    // /usr/lib/apache2/modules/mod_dav_fs.so".
    for (const char* module : {"mpm_event", "authn_core", "authz_core", "auth_basic", "authn_file",
                               "authz_user", "dav", "dav_fs"}) {
      conf += std::string("LoadModule ") + module + "_module /usr/lib/apache2/modules/mod_" +
              module + ".so\n";
    }
    conf += "ServerName 127.0.0.1\nListen 127.0.0.1:" + std::to_string(port_) + "\n";
    conf += "PidFile " + (dir_ / "httpd.pid").string() + "\n";
    conf += "ErrorLog " + log.string() + "\nLogLevel warn\n";
    // Each access-log line holds the method, the final status and %k, the count of earlier
    // keep-alive requests on that connection, which is 0 for a connection's first request;
    // requests() reads these three fields.
    conf += "LogFormat \"%m %>s %k\" methods\nCustomLog " + access_log().string() + " methods\n";
    conf += "DefaultRuntimeDir " + dir_.string() + "\n";
    conf += "DocumentRoot " + (dir_ / "root").string() + "\n";
    // The lock database sits in its own folder, which the server must be able to write.
    conf += "DavLockDB " + (dir_ / "lock" / "DavLock").string() + "\n";
    conf += "<Location /dav/>\n  Dav On\n  AuthType Basic\n  AuthName dav\n  AuthUserFile " +
            (dir_ / "passwd").string() + "\n  Require valid-user\n</Location>\n";
    std::ofstream(dir_ / "httpd.conf") << conf;

    std::vector<std::string> argv;
    // As root, the folder is opened to group and others, and every entry plus the folder itself is
    // given to nobody. setpriv then starts Apache with nobody's ids and no supplementary groups.
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (!nobody) throw std::runtime_error("no user nobody");
      fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
      // Creates the access log now, so it is included in the chown below and clear_log has a file
      // to truncate.
      std::ofstream(access_log()).flush();
      for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        (void)::chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid);
      }
      (void)::chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid);
      argv = {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
              "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
    }
    for (const char* a : {"/usr/sbin/apache2", "-f"}) argv.emplace_back(a);
    argv.push_back((dir_ / "httpd.conf").string());
    // Keeps Apache in the foreground, so pid_ is the server itself and the destructor's kill and
    // waitpid reach it.
    argv.emplace_back("-DFOREGROUND");
    pid_ = spawn(argv, log);
    // Polls every 25 ms for up to 400 tries, about 10 seconds, before giving up.
    for (int i = 0; i < 400 && !accepts(port_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (!accepts(port_)) throw std::runtime_error("apache did not start");
  }
  // Stops the server and waits for it before removing its folder; removal errors are ignored
  // rather than thrown from a destructor.
  ~Apache() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  Apache(const Apache&) = delete;
  Apache& operator=(const Apache&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/dav/"; }
  fs::path folder() const { return dir_ / "root" / "dav"; }
  fs::path access_log() const { return dir_ / "access.log"; }
  // Truncates the access log, so the next requests() counts only what follows.
  void clear_log() const { fs::resize_file(access_log(), 0); }
  // Requests logged since the log was cleared, by method, and the connections they came on
  // ("connections": requests that were the first on theirs).
  std::map<std::string, int> requests() const {
    std::map<std::string, int> counts;
    std::ifstream in(access_log());
    // Reads three whitespace-separated fields per line. "PUT 201 0" adds one PUT and one
    // connection, while "HEAD 200 3" adds one HEAD only.
    for (std::string method, status, on_connection; in >> method >> status >> on_connection;) {
      ++counts[method];
      if (on_connection == "0") ++counts["connections"];
    }
    return counts;
  }

 private:
  fs::path dir_;
  std::uint16_t port_;
  pid_t pid_ = -1;
};

// Started on first use and kept for the whole process; its destructor stops it at exit.
Apache& apache() {
  static Apache server;
  return server;
}

// Deletes straight from the server's disk, not over WebDAV; a missing folder is not an error.
void remove_remote(const std::string& name) {
  std::error_code ignored;
  fs::remove_all(apache().folder() / name, ignored);
}

// A library of `count` items with one media file of `size` bytes each, sync on against the
// server, in a program state of its own.
class SyncedLibrary {
 public:
  // Every file gets the same seeded random bytes (seed 5, so runs repeat), with the item number
  // written over the start so that files differ; for example, item 42's file begins with the
  // characters 4 and 2. Numbers only grow in length, so each overwrite covers the previous one.
  SyncedLibrary(int count, std::size_t size) : dir_(fresh_folder("tessary-bench-syncpass")) {
    LibraryData library;
    library.library_dir = dir_ / "Library";
    fs::create_directories(library.library_dir / "media");
    std::string bytes(size, '\0');
    std::mt19937 random(5);
    for (char& c : bytes) c = static_cast<char>(random());
    for (int n = 0; n < count; ++n) {
      Item item = bench::synthetic_item(n);
      // Overrides the failed status and error that synthetic_item gives every 50th item, so every
      // item is ready.
      item.status = ItemStatus::Ready;
      item.error.reset();
      item.assets.resize(1);
      // Replaces the three assets from synthetic_item with a single jpg path per item.
      item.assets[0] = Asset{.file = "media/" + item.id + "/1.jpg"};
      fs::create_directories(library.library_dir / "media" / item.id);
      const std::string number = std::to_string(n);
      std::copy(number.begin(), number.end(), bytes.begin());
      std::ofstream(library.library_dir / item.assets[0].file, std::ios::binary) << bytes;
      library.items.push_back(std::move(item));
    }
    library.settings.webdavSyncEnabled = true;
    library.settings.webdavAddress = apache().url();
    library.settings.webdavUsername = kUser;
    app_.app_data = dir_;
    // The WebDAV password goes into the fake app's secret store, not into the library settings.
    app_.secrets["webdav-password"] = kPassword;
    // The hook is set before save_items, so this first save writes a journal.
    set_items_saved_hook(update_journal_from_library);
    if (!save_items(library)) throw std::runtime_error("cannot save the library");
    auto client = HttpClient::create();
    if (!client) throw std::runtime_error(client.error());
    // The library moves into the app state, which owns it from here on.
    state_ = make_app_state(app_, dir_ / "rules.json", *client, std::move(library), Rules{});
  }
  ~SyncedLibrary() {
    // The app state is released before its folder is removed.
    state_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  SyncedLibrary(const SyncedLibrary&) = delete;
  SyncedLibrary& operator=(const SyncedLibrary&) = delete;

  fs::path library_dir() const { return dir_ / "Library"; }
  fs::path media_dir() const { return library_dir() / "media"; }

  // A journal as at the first pass: every media file dirty, nothing on the server.
  void forget_sync() {
    // Clears the remote tree and the local journal, then rebuilds the journal from the library
    // under the store's lock, so the next pass starts as a first pass.
    remove_remote("TessarySync");
    fs::remove(library_dir() / kJournalFileName);
    auto library = state_->library_store->lock();
    if (!update_journal_from_library(*library)) throw std::runtime_error("no journal");
  }
  Result<SyncStatus> pass() { return run_sync(app_, *state_); }

 private:
  fs::path dir_;
  platform::FakeApp app_;
  std::shared_ptr<AppState> state_;
};

SyncedLibrary& library_of(int count, std::size_t size) {
  // Libraries are cached by (count, size) for the whole process. BM_FirstPass at 1000 items and
  // 200 KB asks for size 200 × 1000 = 200000, the same key the later benchmarks use, so they all
  // share one library.
  static std::map<std::pair<int, std::size_t>, std::unique_ptr<SyncedLibrary>> libraries;
  auto& library = libraries[{count, size}];
  if (!library) library = std::make_unique<SyncedLibrary>(count, size);
  return *library;
}

// Finds a /proc/self/status line such as "VmRSS:   51200 kB". stoll parses the text after the
// colon, skipping the spaces and stopping at " kB". An absent field gives 0.
std::int64_t status_kb(std::string_view field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(field)) return std::stoll(line.substr(field.size() + 1));
  }
  return 0;
}

// Starts a new peak of the resident set at the current size.
void reset_peak_memory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_FirstPass(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  // The second argument is in KB of 1000 bytes, so 200 gives files of 200000 bytes.
  const auto size = static_cast<std::size_t>(state.range(1)) * 1000;
  SyncedLibrary& library = library_of(count, size);
  std::int64_t growth_kb = 0;
  std::map<std::string, int> requests;
  for (auto _ : state) {
    state.PauseTiming();
    library.forget_sync();
    apache().clear_log();
    // Growth is measured from the resident size just before the pass, after the journal rebuild,
    // so setup memory is not counted.
    const std::int64_t before = status_kb("VmRSS:");
    reset_peak_memory();
    state.ResumeTiming();
    auto status = library.pass();
    state.PauseTiming();
    // The largest growth over all iterations is kept; the request counts come from the last
    // iteration.
    growth_kb = std::max(growth_kb, status_kb("VmHWM:") - before);
    requests = apache().requests();
    state.ResumeTiming();
    if (!status) {
      state.SkipWithError(status.error().c_str());
      // break ends the loop at once, since the library leaves leaving the loop after SkipWithError
      // to the caller.
      break;
    }
  }
  // Total media size; for example, 1000 × 200000 / 1e6 = 200 MB.
  state.counters["MB"] = static_cast<double>(count) * static_cast<double>(size) / 1e6;
  state.counters["peak_growth_MB"] = static_cast<double>(growth_kb) / 1000;
  for (const auto& [method, n] : requests) state.counters[method] = n;
}

// `rclone copy` of the same media folder to a fresh folder on the same server.
void BM_RcloneCopy(benchmark::State& state) {
  const int transfers = static_cast<int>(state.range(0));
  SyncedLibrary& library = library_of(1000, 200'000);
  const fs::path config = fs::path("/tmp") / "tessary-bench-rclone.conf";
  const std::string log = "/tmp/tessary-bench-rclone.log";
  // An empty config file keeps rclone from reading a user's own configuration.
  std::ofstream(config).flush();
  // rclone takes --webdav-pass in its obscured form, so the password is run through rclone obscure
  // first.
  const std::string password = output_of(std::string("rclone obscure ") + kPassword);
  // ":webdav:rclone-copy" is an on-the-fly remote configured entirely by the flags that follow,
  // writing into rclone-copy under /dav/.
  const std::vector<std::string> argv = {"rclone",
                                         "copy",
                                         library.media_dir().string(),
                                         ":webdav:rclone-copy",
                                         "--webdav-url=" + apache().url(),
                                         std::string("--webdav-user=") + kUser,
                                         "--webdav-pass=" + password,
                                         "--webdav-vendor=other",
                                         "--transfers=" + std::to_string(transfers),
                                         "--config=" + config.string(),
                                         "--log-level=INFO"};
  for (auto _ : state) {
    state.PauseTiming();
    // The target is emptied while timing is paused, so each copy uploads every file.
    remove_remote("rclone-copy");
    state.ResumeTiming();
    if (const int code = run_to_end(argv, log); code != 0) {
      state.SkipWithError(("rclone ended with " + std::to_string(code) + ": see " + log).c_str());
      break;
    }
  }
  remove_remote("rclone-copy");
}

// A pass with nothing to do at 1,000 published media files.
void BM_IdlePass(benchmark::State& state) {
  SyncedLibrary& library = library_of(1000, 200'000);
  library.forget_sync();
  // The first pass publishes every file, and a second also runs before the loop, so the timed
  // passes start from a settled state.
  if (!library.pass() || !library.pass()) {
    state.SkipWithError("the first passes failed");
    return;
  }
  const fs::path items = library.library_dir() / "items.json";
  const fs::path journal = library.library_dir() / kJournalFileName;
  std::map<std::string, int> requests;
  bool items_rewritten = false;
  bool journal_rewritten = false;
  for (auto _ : state) {
    state.PauseTiming();
    apache().clear_log();
    // Modification times taken before the pass show afterwards whether items.json or the journal
    // was written.
    const auto items_time = fs::last_write_time(items);
    const auto journal_time = fs::last_write_time(journal);
    state.ResumeTiming();
    auto status = library.pass();
    state.PauseTiming();
    requests = apache().requests();
    items_rewritten = fs::last_write_time(items) != items_time;
    journal_rewritten = fs::last_write_time(journal) != journal_time;
    state.ResumeTiming();
    if (!status) {
      state.SkipWithError(status.error().c_str());
      break;
    }
  }
  for (const auto& [method, count] : requests) state.counters[method] = count;
  // Booleans become counters of 0 or 1, taken from the last iteration.
  state.counters["items_json_rewritten"] = items_rewritten;
  state.counters["items_json_KB"] = static_cast<double>(fs::file_size(items)) / 1000;
  state.counters["sync_state_rewritten"] = journal_rewritten;
  state.counters["sync_state_KB"] = static_cast<double>(fs::file_size(journal)) / 1000;
}

// The idle pass's HEAD requests alone, from curl's command line on one kept-alive connection per
// Apache's limit: the server's share of the idle pass.
void BM_CurlHeadsOfPublishedFiles(benchmark::State& state) {
  SyncedLibrary& library = library_of(1000, 200'000);
  const fs::path objects = apache().folder() / "TessarySync" / "v1" / "objects";
  // A pass runs only when the objects folder is absent, to publish the files whose URLs are listed
  // below.
  if (!fs::exists(objects) && !library.pass()) {
    state.SkipWithError("the first pass failed");
    return;
  }
  const fs::path config = fs::path("/tmp") / "tessary-bench-curl.conf";
  {
    std::ofstream out(config);
    // curl -K reads one option per line: head, silent and user apply to every URL, and each url is
    // paired with an output of /dev/null.
    out << "head\nsilent\nuser = \"" << kUser << ":" << kPassword << "\"\n";
    for (const auto& entry : fs::recursive_directory_iterator(objects)) {
      if (!entry.is_regular_file()) continue;
      // Each URL is the file's path under the dav folder, in forward slashes, appended to the
      // server URL; for example, TessarySync/v1/objects/… follows /dav/.
      out << "url = \"" << apache().url()
          << fs::relative(entry.path(), apache().folder()).generic_string()
          << "\"\noutput = \"/dev/null\"\n";
    }
  }
  std::map<std::string, int> requests;
  for (auto _ : state) {
    state.PauseTiming();
    apache().clear_log();
    state.ResumeTiming();
    if (run_to_end({"curl", "-K", config.string()}, "/tmp/tessary-bench-curl.log") != 0) {
      state.SkipWithError("curl failed: see /tmp/tessary-bench-curl.log");
      break;
    }
    state.PauseTiming();
    requests = apache().requests();
    state.ResumeTiming();
  }
  for (const auto& [method, n] : requests) state.counters[method] = n;
  fs::remove(config);
}

// {100, 2000} is ten times the media size, and {1000, 200} shares its library with the later
// benchmarks.
BENCHMARK(BM_FirstPass)
    ->ArgNames({"items", "KB"})
    ->Args({100, 200})
    ->Args({100, 2000})
    ->Args({1000, 200})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// One transfer at a time matches the pass; four is rclone's default.
BENCHMARK(BM_RcloneCopy)
    ->ArgName("transfers")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_IdlePass)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CurlHeadsOfPublishedFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tessary

BENCHMARK_MAIN();
