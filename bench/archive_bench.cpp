// Archiving captured links end to end (capture → fetch → extract → media → ready) against a
// loopback site, each figure beside its baseline measured in the same run; a table of all of them
// is printed at the end.
//
// The site is bench/fixture/archive_fixture_server, started here as a child process on an
// ephemeral 127.0.0.1 port and killed at the end. It speaks HTTPS with a certificate of its own
// (the note extraction makes image URLs https). The app's HTTP client and curl both reach it
// through connect-to entries for the Xiaohongshu page host and the two media hosts, so the
// built-in Xiaohongshu rule reads the pages; any other host goes nowhere. Libraries and downloads
// go under the temporary folder: on a disk (not tmpfs) the fsync of each download and of
// items.json is part of our time, as in the program; curl syncs nothing.
//
// Each round is one repetition, the rounds of all benchmarks run in a random order (so a machine
// busy in one part of the run weighs on both sides), and the table takes medians.
//
//   1. One note (a 500 KB page, nine 300 KB images, a 20 MB video), capture to ready, beside one
//      curl process fetching the same 11 URLs in turn (to /dev/null; to files for context) and
//      extract_note on the same page. Goal: ours ≤ curl + extract + 10 ms.
//   2. 50 captures at once (page and 3 images each, 30 ms before every answer) until all are
//      ready, beside the same 50 one at a time. Goal: ≤ 1.2 × one-at-a-time ÷ archive lane width.
//      Meanwhile `secret_status` is called through the dispatcher again and again; goal: every
//      reply within 20 ms.
//   3. A note with a 200 MB video, archived in a fresh process of this program (so memory that
//      earlier benchmarks freed cannot hide the growth). Goals: peak RSS growth over the archive
//      (VmHWM after, with the peak reset just before) ≤ 16 MiB, and time ≤ 1.1 × curl -o file.
//      curl's own max RSS is shown beside it.
//   4. Pages that name very many pictures (in the page's state, an address each), archived in a
//      fresh process, ours beside the landed build in the same run (its archive_bench, built from
//      this file: bench/build_landed_archive_bench.sh, and named by TESSARY_LANDED_ARCHIVE_BENCH):
//      200,000 addresses with media download off (goal: ready within 10 s), and 20,000 pictures
//      of 20 KB downloaded (goals: at most 1,000 kept, ready within 20 s). Meanwhile
//      `library_info` is called through the dispatcher every 20 ms (goal: every reply within
//      200 ms) and a rule is imported every 100 ms; the imports' longest wait is shown beside
//      imports into the idle program.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/app_state.h"
#include "app/runtime.h"
#include "archiving/archive_task.h"
#include "archiving/note_extraction.h"
#include "archiving/site_rules_files.h"
#include "library/archive_start.h"
#include "library/capture.h"
#include "library/item_commands.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "net/http_client.h"
#include "platform/fake/fake_app.h"
#include "platform/invocation.h"
#include "shell/dispatcher.h"
#include "shell/setup_app.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The hosts the fixture's pages are fetched from and name for their media.
constexpr const char* kSiteHosts[] = {"www.xiaohongshu.com", "sns-img-qc.xhscdn.com",
                                      "sns-video-bd.xhscdn.com"};
// This program run again in a fresh process for one measurement (see `measure_in_child`).
constexpr std::string_view kLargeVideoChild = "--large-video-once";
constexpr std::string_view kExtractChild = "--extract-once";
constexpr std::string_view kManyPicturesChild = "--many-pictures-once";

// Page faults of the whole process so far; on a virtual machine each fresh page costs microseconds.
long minor_faults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A note page on the fixture: its size, its media, and the wait before every answer.
struct NoteShape {
  std::size_t page_bytes;
  int images;
  std::size_t image_bytes;
  std::size_t video_bytes;
  int delay_ms;
  std::size_t assets() const { return static_cast<std::size_t>(images) + (video_bytes ? 1 : 0); }
};

constexpr NoteShape kOneNote{500'000, 9, 300'000, 20'000'000, 0};
constexpr NoteShape kBurstNote{500'000, 3, 300'000, 0, 30};
constexpr NoteShape kLargeVideoNote{20'000, 0, 0, 200'000'000, 0};
constexpr int kBurstSize = 50;

std::string note_url(const std::string& id, const NoteShape& shape) {
  return "https://www.xiaohongshu.com/explore/" + id + "?page=" + std::to_string(shape.page_bytes) +
         "&images=" + std::to_string(shape.images) + "&image=" + std::to_string(shape.image_bytes) +
         "&video=" + std::to_string(shape.video_bytes) + "&delay=" + std::to_string(shape.delay_ms);
}

// How a child process ended: whether it succeeded, and its wall time from spawn to reap.
struct ChildRun {
  bool ok = false;
  double ms = 0;
};

// Runs the program to its end, its standard output into `out_fd` (or /dev/null when negative).
ChildRun run_child(const std::vector<std::string>& args, int out_fd = -1) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  ChildRun run;
  const auto start = Clock::now();
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return run;
  run.ms = ms_since(start);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Where the fixture site listens, and the certificate that its TLS shows.
struct Site {
  int port = 0;
  fs::path ca_file;
};

// The fixture server as a child process; its standard input is a pipe held here, so the server
// also ends when this process does.
class FixtureServer {
 public:
  FixtureServer()
      : folder_(fs::temp_directory_path() /
                ("tessary-bench-archive-site-" + std::to_string(::getpid()))) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string folder = folder_.string();
    char* argv[] = {const_cast<char*>(TESSARY_ARCHIVE_FIXTURE), const_cast<char*>(folder.c_str()),
                    nullptr};
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    std::string line;
    char c;
    while (spawned == 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    site_.port = line.empty() ? 0 : std::stoi(line);
    site_.ca_file = folder_ / "cert.pem";
    if (site_.port <= 0) throw std::runtime_error("the fixture server did not start");
  }
  ~FixtureServer() {
    ::close(stdin_);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    fs::remove_all(folder_);
  }
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  const Site& site() const { return site_; }

 private:
  fs::path folder_;
  pid_t pid_ = 0;
  int stdin_ = -1;
  Site site_;
};

std::optional<FixtureServer>& fixture_server() {
  static std::optional<FixtureServer> server;
  return server;
}

const Site& fixture_site() {
  if (!fixture_server()) fixture_server().emplace();
  return fixture_server()->site();
}

std::vector<std::string> connect_to_entries(const Site& site) {
  std::vector<std::string> entries;
  for (const char* host : kSiteHosts) {
    entries.push_back(std::string(host) + ":443:127.0.0.1:" + std::to_string(site.port));
  }
  return entries;
}

std::shared_ptr<HttpClient> fixture_client(const Site& site) {
  auto client = HttpClient::create(
      HttpClientOptions{.connect_to = connect_to_entries(site), .ca_file = site.ca_file});
  if (!client) throw std::runtime_error(client.error());
  return *client;
}

// curl fetching the URLs in turn in one process, each body to its output; it stops at the first
// failure and, like the app's client, sends any other host nowhere. `wrapper` goes before it on
// the command line.
ChildRun run_curl(const Site& site,
                  const std::vector<std::pair<std::string, std::string>>& url_outputs,
                  std::vector<std::string> wrapper = {}) {
  std::vector<std::string> args = std::move(wrapper);
  for (const char* arg : {"curl", "-s", "-f", "--fail-early", "--cacert"}) args.push_back(arg);
  args.push_back(site.ca_file.string());
  for (const std::string& entry : connect_to_entries(site)) {
    args.push_back("--connect-to");
    args.push_back(entry);
  }
  args.push_back("--connect-to");
  args.push_back("::127.0.0.1:0");
  for (const auto& [url, output] : url_outputs) {
    args.push_back("-o");
    args.push_back(output);
    args.push_back(url);
  }
  return run_child(args);
}

// A child's figures, written to its standard output.
int write_result(std::array<double, 3> result) {
  return ::write(STDOUT_FILENO, result.data(), sizeof result) == sizeof result ? 0 : 1;
}

// Runs this program again in the child mode, against the fixture site, and reads its figures.
std::optional<std::array<double, 3>> measure_in_child(std::string_view mode) {
  const Site& site = fixture_site();
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  const ChildRun run = run_child({fs::read_symlink("/proc/self/exe").string(), std::string(mode),
                                  std::to_string(site.port), site.ca_file.string()},
                                 out[1]);
  ::close(out[1]);
  std::array<double, 3> result{};
  const bool read = ::read(out[0], result.data(), sizeof result) == sizeof result;
  ::close(out[0]);
  if (!run.ok || !read) return std::nullopt;
  return result;
}

// The app around a library folder of its own (made afresh), with the built-in rules and a client
// that reaches the fixture.
class Archiver {
 public:
  Archiver(const Site& site, std::string_view name)
      : dir_(fs::temp_directory_path() / ("tessary-bench-archive-" + std::string(name))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    set_archive_task(archive_item);
    state_ = make_app_state(app_, dir_ / "parser-rules.json", fixture_client(site),
                            load_library(dir_), merge_builtin_rules(std::nullopt));
  }
  ~Archiver() {
    state_->archive_lane.wait_idle();
    runtime_.join();
    fs::remove_all(dir_);
  }
  Archiver(const Archiver&) = delete;
  Archiver& operator=(const Archiver&) = delete;

  CommandContext context() { return CommandContext{app_, state_, runtime_, "main"}; }

  // Captures the link as a paste does and gives the item's id; the archive runs on its lane.
  std::string capture(const std::string& url) {
    auto id = capture_link(context(), url, default_capture_target());
    if (!id) throw std::runtime_error(id.error().text);
    return *id;
  }
  void wait_all_archived() { state_->archive_lane.wait_idle(); }

  // Whether the item is ready with that many assets; else why not.
  std::optional<std::string> not_ready(const std::string& id, std::size_t assets) {
    auto library = state_->library_store->lock();
    const Item* item = find_item(*library, id);
    if (!item) return "the item is gone";
    if (item->status != ItemStatus::Ready) return "not ready: " + item->error.value_or("pending");
    if (item->assets.size() != assets) {
      return "ready with " + std::to_string(item->assets.size()) + " assets, not " +
             std::to_string(assets);
    }
    return std::nullopt;
  }
  // Frees the disk space of the item's media between rounds.
  void drop_media(const std::string& id) { fs::remove_all(dir_ / "media" / id); }
  void set_download_media(bool on) { state_->library_store->lock()->settings.downloadMedia = on; }
  std::size_t asset_count(const std::string& id) {
    auto library = state_->library_store->lock();
    const Item* item = find_item(*library, id);
    return item ? item->assets.size() : 0;
  }
  std::size_t notices() const { return app_.events_named("notice").size(); }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  platform::FakeApp app_;
  Runtime runtime_;
  std::shared_ptr<AppState> state_;
};

std::string unique_id(std::string_view prefix) {
  static int next = 0;
  return std::string(prefix) + std::to_string(::getpid()) + "x" + std::to_string(++next);
}

// ---- 1. One note ---------------------------------------------------------------------------

void BM_ArchiveOneNote(benchmark::State& state) {
  Archiver archiver(fixture_site(), "one-note");
  long faults = 0;  // the process's page faults in the last round
  // The milliseconds from capture to ready, or why the item is not ready.
  auto round = [&]() -> Result<double> {
    const long faults_before = minor_faults();
    const auto start = Clock::now();
    const std::string id = archiver.capture(note_url(unique_id("one"), kOneNote));
    archiver.wait_all_archived();
    const double ms = ms_since(start);
    faults = minor_faults() - faults_before;
    auto failure = archiver.not_ready(id, kOneNote.assets());
    archiver.drop_media(id);
    if (failure) return fail(*failure);
    return ms;
  };
  if (auto warm_up = round(); !warm_up) return state.SkipWithError(warm_up.error().c_str());
  for (auto _ : state) {
    auto ms = round();
    if (!ms) return state.SkipWithError(ms.error().c_str());
    state.SetIterationTime(*ms / 1e3);
  }
  state.counters["faults"] = static_cast<double>(faults);
}

// The note's page URL and its media URLs, as extract_note reads them from the fixture's page.
std::vector<std::string> note_urls(const Site& site, const std::string& id,
                                   const NoteShape& shape) {
  const std::string page_url = note_url(id, shape);
  auto page = fixture_client(site)->send(HttpRequest{.url = page_url});
  if (!page || page->status != 200) throw std::runtime_error("the fixture gave no page");
  const Rules rules = merge_builtin_rules(std::nullopt);
  const ExtractedNote note =
      extract_note(page_url, kSiteHosts[0], page->body, find_site_rule(rules, kSiteHosts[0]));
  std::vector<std::string> urls = {page_url};
  urls.insert(urls.end(), note.images.begin(), note.images.end());
  if (note.video) urls.push_back(*note.video);
  if (urls.size() != 1 + shape.assets())
    throw std::runtime_error("the fixture's page does not give the note's media");
  return urls;
}

void curl_one_note(benchmark::State& state, bool to_files) {
  const Site& site = fixture_site();
  const fs::path dir = fs::temp_directory_path() / "tessary-bench-archive-curl";
  fs::create_directories(dir);
  std::vector<std::pair<std::string, std::string>> url_outputs;
  int n = 0;
  for (const std::string& url : note_urls(site, "curlnote", kOneNote)) {
    url_outputs.emplace_back(url, to_files ? (dir / std::to_string(++n)).string() : "/dev/null");
  }
  if (!run_curl(site, url_outputs).ok) return state.SkipWithError("curl failed");  // warm-up
  for (auto _ : state) {
    const ChildRun run = run_curl(site, url_outputs);
    if (!run.ok) return state.SkipWithError("curl failed");
    state.SetIterationTime(run.ms / 1e3);
  }
  fs::remove_all(dir);
}
void BM_CurlOneNote(benchmark::State& state) {
  curl_one_note(state, false);
}
void BM_CurlOneNoteToFiles(benchmark::State& state) {
  curl_one_note(state, true);
}
// What of curl's time is only its process starting (it loads many libraries).
void BM_CurlStart(benchmark::State& state) {
  for (auto _ : state) {
    const ChildRun run = run_child({"curl", "--version"});
    if (!run.ok) return state.SkipWithError("curl failed");
    state.SetIterationTime(run.ms / 1e3);
  }
}

// The child's side of BM_ExtractOneNotePage: the median of 20 extractions after one more, and
// the page faults per extraction.
int extract_once(const Site& site) {
  const std::string url = note_url("extract", kOneNote);
  auto page = fixture_client(site)->send(HttpRequest{.url = url});
  if (!page || page->status != 200) return 1;
  const Rules rules = merge_builtin_rules(std::nullopt);
  const SiteRule* rule = find_site_rule(rules, kSiteHosts[0]);
  benchmark::DoNotOptimize(extract_note(url, kSiteHosts[0], page->body, rule));
  std::vector<double> times;
  const long faults_before = minor_faults();
  for (int n = 0; n < 20; ++n) {
    const auto start = Clock::now();
    ExtractedNote note = extract_note(url, kSiteHosts[0], page->body, rule);
    benchmark::DoNotOptimize(note);
    times.push_back(ms_since(start));
  }
  const double faults = static_cast<double>(minor_faults() - faults_before) / 20;
  std::sort(times.begin(), times.end());
  return write_result({times[times.size() / 2], faults, 0});
}

// extract_note in a fresh process: later in a long-lived one, malloc may give the memory of each
// extraction back to the system and every call then faults its pages in again, which on a virtual
// machine costs several times the extraction itself.
void BM_ExtractOneNotePage(benchmark::State& state) {
  double faults = 0;
  for (auto _ : state) {
    auto result = measure_in_child(kExtractChild);
    if (!result) return state.SkipWithError("the extracting process failed");
    state.SetIterationTime((*result)[0] / 1e3);
    faults = (*result)[1];
  }
  state.counters["faultsPerCall"] = faults;
}

// ---- 2. A burst of captures ----------------------------------------------------------------

// Calls the command through the dispatcher as a page does; the time until its reply, or none when
// it failed or was not answered within the limit.
std::optional<double> command_ms(const CommandContext& ctx, const std::string& name, Json args,
                                 std::chrono::seconds limit = std::chrono::seconds(5)) {
  auto reply = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = reply->get_future();
  const auto start = Clock::now();
  Invocation invocation{name, std::move(args), std::string(ctx.window_label),
                        ReplyChannel([reply](Result<Json> r) { reply->set_value(r.has_value()); })};
  if (!handle_invoke(ctx, std::move(invocation))) return std::nullopt;
  if (answer.wait_for(limit) != std::future_status::ready) return std::nullopt;
  try {
    if (!answer.get()) return std::nullopt;
  } catch (const std::future_error&) {
    return std::nullopt;
  }
  return ms_since(start);
}

void BM_BurstOneAtATime(benchmark::State& state) {
  Archiver archiver(fixture_site(), "one-at-a-time");
  for (auto _ : state) {
    std::vector<std::string> ids;
    const auto start = Clock::now();
    for (int k = 0; k < kBurstSize; ++k) {
      ids.push_back(archiver.capture(note_url(unique_id("seq"), kBurstNote)));
      archiver.wait_all_archived();
    }
    state.SetIterationTime(ms_since(start) / 1e3);
    for (const std::string& id : ids) {
      if (auto failure = archiver.not_ready(id, kBurstNote.assets()))
        return state.SkipWithError(failure->c_str());
      archiver.drop_media(id);
    }
  }
  state.counters["captures"] = kBurstSize;
}

void BM_BurstAtOnce(benchmark::State& state) {
  Archiver archiver(fixture_site(), "at-once");
  const CommandContext ctx = archiver.context();
  std::vector<double> latencies;
  bool unanswered = false;
  for (auto _ : state) {
    std::atomic<bool> done = false;
    std::thread probe([&] {
      while (!done) {
        const auto latency = command_ms(ctx, "secret_status", Json::object());
        if (!latency) {
          unanswered = true;
          return;
        }
        latencies.push_back(*latency);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    std::vector<std::string> ids;
    const auto start = Clock::now();
    for (int k = 0; k < kBurstSize; ++k) {
      ids.push_back(archiver.capture(note_url(unique_id("burst"), kBurstNote)));
    }
    archiver.wait_all_archived();
    state.SetIterationTime(ms_since(start) / 1e3);
    done = true;
    probe.join();
    if (unanswered) return state.SkipWithError("secret_status gave no reply");
    for (const std::string& id : ids) {
      if (auto failure = archiver.not_ready(id, kBurstNote.assets()))
        return state.SkipWithError(failure->c_str());
      archiver.drop_media(id);
    }
  }
  std::sort(latencies.begin(), latencies.end());
  if (latencies.empty()) return;
  state.counters["captures"] = kBurstSize;
  state.counters["laneWidth"] = kArchiveLaneWidth;
  state.counters["calls"] = static_cast<double>(latencies.size());
  state.counters["callP50ms"] = latencies[latencies.size() / 2];
  state.counters["callP99ms"] = latencies[latencies.size() * 99 / 100];
  state.counters["callMaxMs"] = latencies.back();
}

// ---- 3. A 200 MB video ---------------------------------------------------------------------

long status_kib(std::string_view field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  return -1;
}

// The child's side of BM_ArchiveLargeVideo: sets up, resets the peak RSS to the current one,
// archives the note, and writes the milliseconds, the peak's growth and the peak itself (KiB).
int archive_large_video_once(const Site& site) {
  Archiver archiver(site, "large-video");
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const long rss_before = status_kib("VmRSS");
  const long peak_before = status_kib("VmHWM");
  // Without the reset the growth is measured from the earlier peak, and may hide some.
  const long base = std::max(rss_before, peak_before);
  const auto start = Clock::now();
  const std::string id = archiver.capture(note_url(unique_id("large"), kLargeVideoNote));
  archiver.wait_all_archived();
  const double ms = ms_since(start);
  const double growth_kib = static_cast<double>(status_kib("VmHWM") - base);
  if (auto failure = archiver.not_ready(id, kLargeVideoNote.assets())) {
    std::fprintf(stderr, "%s\n", failure->c_str());
    return 1;
  }
  return write_result({ms, growth_kib, static_cast<double>(status_kib("VmHWM"))});
}

void BM_ArchiveLargeVideo(benchmark::State& state) {
  std::array<double, 3> result{};
  for (auto _ : state) {
    auto measured = measure_in_child(kLargeVideoChild);
    if (!measured) return state.SkipWithError("the archiving process failed");
    state.SetIterationTime((*measured)[0] / 1e3);
    result = *measured;
  }
  state.counters["rssGrowthMiB"] = result[1] / 1024.0;
  state.counters["peakRssMiB"] = result[2] / 1024.0;
}

void BM_CurlLargeVideo(benchmark::State& state) {
  const Site& site = fixture_site();
  const fs::path dir = fs::temp_directory_path() / "tessary-bench-archive-curl-video";
  fs::create_directories(dir);
  const std::vector<std::string> urls = note_urls(site, "curlvideo", kLargeVideoNote);
  const std::vector<std::pair<std::string, std::string>> url_outputs = {
      {urls[0], "/dev/null"}, {urls[1], (dir / "video.mp4").string()}};
  for (auto _ : state) {
    const ChildRun run = run_curl(site, url_outputs);
    if (!run.ok || fs::file_size(dir / "video.mp4") != kLargeVideoNote.video_bytes)
      return state.SkipWithError("curl failed");
    state.SetIterationTime(run.ms / 1e3);
    fs::remove(dir / "video.mp4");
  }
  // curl's peak memory, from one more run under /usr/bin/time: the rusage of a child spawned from
  // here would count this process's own peak too (the child shares its memory until exec).
  const fs::path rss_file = dir / "max-rss-kib";
  if (fs::exists("/usr/bin/time") &&
      run_curl(site, url_outputs, {"/usr/bin/time", "-f", "%M", "-o", rss_file.string()}).ok) {
    std::ifstream in(rss_file);
    double kib = 0;
    if (in >> kib) state.counters["curlMaxRssMiB"] = kib / 1024.0;
  }
  fs::remove_all(dir);
}

// ---- 4. A page naming very many pictures -------------------------------------------------

// The pages' shapes: how many pictures their state names, and whether they are downloaded.
struct ManyShape {
  int images;
  bool download;
};
constexpr ManyShape kManyAddresses{200'000, false};
constexpr ManyShape kManyPictures{20'000, true};

// What one archive of such a page came to, as the child writes it.
struct ManyResult {
  double ms = 0;              // capture to ready
  double assets = 0;          // the assets the note kept
  double call_max_ms = 0;     // the slowest `library_info` meanwhile
  double import_max_ms = 0;   // the slowest rule import meanwhile
  double import_idle_ms = 0;  // the median rule import before the capture
  double notices = 0;
};

// Calls the command again and again on a thread of its own until stopped; keeps the longest wait.
class Prober {
 public:
  Prober(const CommandContext& ctx, std::string name, Json args, std::chrono::milliseconds pause)
      : thread_([this, ctx, name = std::move(name), args = std::move(args), pause] {
          while (!done_) {
            const auto ms = command_ms(ctx, name, args, std::chrono::seconds(120));
            if (!ms) {
              failed_ = true;
              return;
            }
            longest_ = std::max(longest_, *ms);
            std::this_thread::sleep_for(pause);
          }
        }) {}
  // The longest wait; none when a call failed.
  std::optional<double> stop() {
    done_ = true;
    thread_.join();
    if (failed_) return std::nullopt;
    return longest_;
  }

 private:
  std::atomic<bool> done_ = false;
  bool failed_ = false;
  double longest_ = 0;
  std::thread thread_;
};

// The child's side of BM_ManyPictures: archives one page of the shape while the commands are
// called, and writes a ManyResult.
int archive_many_pictures_once(const Site& site, ManyShape shape) {
  Archiver archiver(site, "many-pictures");
  archiver.set_download_media(shape.download);
  const CommandContext ctx = archiver.context();
  const fs::path rule_file = archiver.dir() / "import-rule.json";
  std::ofstream(rule_file) << R"({"id":"bench-import","hosts":["bench-import.example"]})";
  const Json import_args = {{"path", rule_file.string()}};
  std::vector<double> idle;
  for (int n = 0; n < 5; ++n) {
    const auto ms = command_ms(ctx, "import_rules", import_args);
    if (!ms) return 1;
    idle.push_back(*ms);
  }
  std::sort(idle.begin(), idle.end());

  const std::string url = "https://www.xiaohongshu.com/explore/" + unique_id("many") +
                          "?page=0&lean=1&images=" + std::to_string(shape.images) + "&image=20000";
  Prober calls(ctx, "library_info", Json::object(), std::chrono::milliseconds(20));
  Prober imports(ctx, "import_rules", import_args, std::chrono::milliseconds(100));
  const auto start = Clock::now();
  const std::string id = archiver.capture(url);
  archiver.wait_all_archived();
  const double ms = ms_since(start);
  const auto call_max = calls.stop();
  const auto import_max = imports.stop();
  if (!call_max || !import_max) return 1;
  if (auto failure = archiver.not_ready(id, archiver.asset_count(id))) {
    std::fprintf(stderr, "%s\n", failure->c_str());
    return 1;
  }
  const std::array<double, 6> result = {ms,
                                        static_cast<double>(archiver.asset_count(id)),
                                        *call_max,
                                        *import_max,
                                        idle[idle.size() / 2],
                                        static_cast<double>(archiver.notices())};
  return ::write(STDOUT_FILENO, result.data(), sizeof result) == sizeof result ? 0 : 1;
}

// Runs the program (this one, or the landed build's) in the child mode for one page.
std::optional<ManyResult> measure_many_in_child(const std::string& program, ManyShape shape) {
  const Site& site = fixture_site();
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  const ChildRun run =
      run_child({program, std::string(kManyPicturesChild), std::to_string(site.port),
                 site.ca_file.string(), std::to_string(shape.images), shape.download ? "1" : "0"},
                out[1]);
  ::close(out[1]);
  std::array<double, 6> r{};
  const bool read = ::read(out[0], r.data(), sizeof r) == sizeof r;
  ::close(out[0]);
  if (!run.ok || !read) return std::nullopt;
  return ManyResult{r[0], r[1], r[2], r[3], r[4], r[5]};
}

// The landed build's archive_bench, when the run names one.
std::optional<std::string> landed_program() {
  const char* path = std::getenv("TESSARY_LANDED_ARCHIVE_BENCH");
  if (!path || !*path) return std::nullopt;
  return std::string(path);
}

void BM_ManyPictures(benchmark::State& state, ManyShape shape, bool landed) {
  std::string program = fs::read_symlink("/proc/self/exe").string();
  if (landed) {
    const auto path = landed_program();
    if (!path) return state.SkipWithError("TESSARY_LANDED_ARCHIVE_BENCH names no program");
    program = *path;
  }
  ManyResult result;
  for (auto _ : state) {
    const auto measured = measure_many_in_child(program, shape);
    if (!measured) return state.SkipWithError("the archiving process failed");
    state.SetIterationTime(measured->ms / 1e3);
    result = *measured;
  }
  state.counters["assets"] = result.assets;
  state.counters["callMaxMs"] = result.call_max_ms;
  state.counters["importMaxMs"] = result.import_max_ms;
  state.counters["importIdleMs"] = result.import_idle_ms;
  state.counters["notices"] = result.notices;
}

double largest(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

// One round per repetition; the table takes the median time and the largest counters.
void rounds(benchmark::internal::Benchmark* b, int repetitions) {
  b->Iterations(1)
      ->Repetitions(repetitions)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("max", largest)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ArchiveLargeVideo)->Apply([](auto* b) { rounds(b, 5); });
BENCHMARK(BM_CurlLargeVideo)->Apply([](auto* b) { rounds(b, 5); });
BENCHMARK(BM_ExtractOneNotePage)->Apply([](auto* b) { rounds(b, 5); });
BENCHMARK(BM_ArchiveOneNote)->Apply([](auto* b) { rounds(b, 15); });
BENCHMARK(BM_CurlOneNote)->Apply([](auto* b) { rounds(b, 15); });
BENCHMARK(BM_CurlOneNoteToFiles)->Apply([](auto* b) { rounds(b, 15); });
BENCHMARK(BM_CurlStart)->Apply([](auto* b) { rounds(b, 15); });
BENCHMARK(BM_BurstOneAtATime)->Apply([](auto* b) { rounds(b, 2); });
BENCHMARK(BM_BurstAtOnce)->Apply([](auto* b) { rounds(b, 3); });
BENCHMARK_CAPTURE(BM_ManyPictures, addresses, kManyAddresses, false)->Apply([](auto* b) {
  rounds(b, 3);
});
BENCHMARK_CAPTURE(BM_ManyPictures, addresses_landed, kManyAddresses, true)->Apply([](auto* b) {
  rounds(b, 3);
});
BENCHMARK_CAPTURE(BM_ManyPictures, pictures, kManyPictures, false)->Apply([](auto* b) {
  rounds(b, 3);
});
BENCHMARK_CAPTURE(BM_ManyPictures, pictures_landed, kManyPictures, true)->Apply([](auto* b) {
  rounds(b, 3);
});

// ---- The table -----------------------------------------------------------------------------

struct Figure {
  double ms = 0;                               // the median
  std::map<std::string, double> counters;      // their medians
  std::map<std::string, double> max_counters;  // their largest values
};

// Keeps each benchmark's median time (milliseconds) and its counters for the table.
class Recorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Aggregate) continue;
      Figure& figure = figures[run.run_name.function_name];
      if (run.aggregate_name == "median") {
        figure.ms = run.GetAdjustedRealTime();
        for (const auto& [name, counter] : run.counters) figure.counters[name] = counter.value;
      } else if (run.aggregate_name == "max") {
        for (const auto& [name, counter] : run.counters) figure.max_counters[name] = counter.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, Figure> figures;
};

void print_row(const char* measure, const std::string& ours, const std::string& baseline,
               const std::string& goal, std::optional<bool> met) {
  std::printf("%-36s %-16s %-46s %-18s %s\n", measure, ours.c_str(), baseline.c_str(), goal.c_str(),
              met ? (*met ? "met" : "MISSED") : "-");
}

std::string number(double value, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, value < 1 ? "%.2f %s" : "%.1f %s", value, unit);
  return text;
}

void print_table(const std::map<std::string, Figure>& figures) {
  const auto get = [&](const char* name) -> const Figure* {
    const auto it = figures.find(name);
    return it == figures.end() ? nullptr : &it->second;
  };
  std::printf("\n");
  std::printf("%-36s %-16s %-46s %-18s %s\n", "measure (medians)", "ours", "baseline", "goal",
              "met");
  const Figure* ours = get("BM_ArchiveOneNote");
  const Figure* curl = get("BM_CurlOneNote");
  const Figure* extract = get("BM_ExtractOneNotePage");
  if (ours && curl && extract) {
    const double goal = curl->ms + extract->ms + 10;
    print_row("1 one note: capture to ready", number(ours->ms, "ms"),
              "curl " + number(curl->ms, "ms") + " + extract " + number(extract->ms, "ms"),
              "<= " + number(goal, "ms"), ours->ms <= goal);
    if (const Figure* files = get("BM_CurlOneNoteToFiles")) {
      print_row("  (context) curl writing files", "", number(files->ms, "ms"), "", std::nullopt);
    }
    if (const Figure* start = get("BM_CurlStart")) {
      print_row("  (context) curl process start", "", number(start->ms, "ms"), "", std::nullopt);
    }
  }
  const Figure* at_once = get("BM_BurstAtOnce");
  const Figure* one_by_one = get("BM_BurstOneAtATime");
  if (at_once && one_by_one) {
    const double goal = 1.2 * one_by_one->ms / kArchiveLaneWidth;
    print_row("2 50 captures at once: all ready", number(at_once->ms, "ms"),
              "one at a time " + number(one_by_one->ms, "ms"), "<= " + number(goal, "ms"),
              at_once->ms <= goal);
  }
  if (at_once && at_once->counters.contains("callMaxMs")) {
    const auto& c = at_once->counters;
    const double worst = at_once->max_counters.at("callMaxMs");
    print_row("2 secret_status during the burst", "max " + number(worst, "ms"),
              "p50 " + number(c.at("callP50ms"), "ms") + ", p99 " +
                  number(c.at("callP99ms"), "ms") + ", " +
                  std::to_string(static_cast<int>(c.at("calls"))) + " calls per burst",
              "< 20.0 ms", worst < 20);
  }
  const Figure* video = get("BM_ArchiveLargeVideo");
  const Figure* curl_video = get("BM_CurlLargeVideo");
  if (video && curl_video) {
    const double goal = 1.1 * curl_video->ms;
    print_row("3 200 MB video: time", number(video->ms, "ms"),
              "curl -o file " + number(curl_video->ms, "ms"), "<= " + number(goal, "ms"),
              video->ms <= goal);
    const double growth = video->max_counters.at("rssGrowthMiB");
    const auto curl_rss = curl_video->max_counters.find("curlMaxRssMiB");
    print_row("3 200 MB video: peak RSS growth", number(growth, "MiB"),
              curl_video->max_counters.end() == curl_rss
                  ? std::string("curl max RSS not measured (no /usr/bin/time)")
                  : "curl max RSS " + number(curl_rss->second, "MiB"),
              "<= 16.0 MiB", growth <= 16);
    print_row("  (context) our peak RSS, whole process",
              number(video->max_counters.at("peakRssMiB"), "MiB"), "", "", std::nullopt);
  }
  const auto landed_text = [](const Figure* landed, const std::string& text) {
    return landed ? "landed " + text : std::string("landed not measured");
  };
  const auto assets = [](const Figure* f) {
    return std::to_string(static_cast<long>(f->counters.at("assets"))) + " kept, " +
           std::to_string(static_cast<long>(f->counters.at("notices"))) + " notice";
  };
  const Figure* addresses = get("BM_ManyPictures/addresses");
  const Figure* addresses_landed = get("BM_ManyPictures/addresses_landed");
  if (addresses) {
    print_row(
        "4 200k addresses, no download: ready", number(addresses->ms, "ms"),
        landed_text(addresses_landed, addresses_landed ? number(addresses_landed->ms, "ms") : ""),
        "<= 10000 ms", addresses->ms <= 10'000);
  }
  const Figure* pictures = get("BM_ManyPictures/pictures");
  const Figure* pictures_landed = get("BM_ManyPictures/pictures_landed");
  if (pictures) {
    print_row(
        "4 20k pictures, download: ready", number(pictures->ms, "ms"),
        landed_text(pictures_landed, pictures_landed ? number(pictures_landed->ms, "ms") : ""),
        "<= 20000 ms", pictures->ms <= 20'000);
    print_row("4 20k pictures, download: kept", assets(pictures),
              landed_text(pictures_landed, pictures_landed ? assets(pictures_landed) : ""),
              "<= 1000", pictures->counters.at("assets") <= 1000);
  }
  for (const auto& [ours, landed, what] :
       {std::tuple{addresses, addresses_landed, "4 200k addresses"},
        std::tuple{pictures, pictures_landed, "4 20k pictures"}}) {
    if (!ours) continue;
    const double worst = ours->max_counters.at("callMaxMs");
    print_row((std::string(what) + ": library_info max").c_str(), number(worst, "ms"),
              landed_text(landed, landed ? number(landed->max_counters.at("callMaxMs"), "ms") : ""),
              "< 200.0 ms", worst < 200);
    print_row(
        (std::string(what) + ": rule import max").c_str(),
        number(ours->max_counters.at("importMaxMs"), "ms"),
        "idle " + number(ours->counters.at("importIdleMs"), "ms") + "; " +
            landed_text(landed, landed ? number(landed->max_counters.at("importMaxMs"), "ms") : ""),
        "", std::nullopt);
  }
}

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) {
  if (argc == 6 && argv[1] == tessary::kManyPicturesChild) {
    const tessary::Site site{std::stoi(argv[2]), argv[3]};
    return tessary::archive_many_pictures_once(
        site, tessary::ManyShape{std::stoi(argv[4]), std::string_view(argv[5]) == "1"});
  }
  if (argc == 4 && (argv[1] == tessary::kLargeVideoChild || argv[1] == tessary::kExtractChild)) {
    const tessary::Site site{std::stoi(argv[2]), argv[3]};
    return argv[1] == tessary::kExtractChild ? tessary::extract_once(site)
                                             : tessary::archive_large_video_once(site);
  }
  // The rounds of all benchmarks run in a random order, so that a machine busier in one part of
  // the run weighs on ours and the baselines alike (a later flag on the command line overrides).
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  tessary::Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  tessary::fixture_server().reset();
  tessary::print_table(recorder.figures);
  return 0;
}
