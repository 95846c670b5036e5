// Peak resident memory of the program's readers of outside bodies, each hostile input beside the
// largest legitimate document of its kind, measured in the same run: a devices listing (read whole
// by the connection test and by a sync pass; legitimate: a devices folder of 10,000 manifests at
// 400 bytes an entry; hostile: 1 GiB, and a listing of empty elements just under the cap), a backup
// folder listing (legitimate: 10,000 backups, every property listed; hostile: 40 MiB and 1 GiB), a
// device manifest (legitimate: 100,000 records; hostile: 1 GiB) and the library file of a backup
// (legitimate: the items.json of 100,000 items; hostile: a small archive whose items.json unpacks
// to 2 GiB), and the listing reader alone on other listings of one byte under the cap that a
// reader may make much of (distinct names, declarations, one long comment). Every case runs twice,
// each time in a child process of its own: cold, and after one small request (a running program has
// sent many, so what a process's first request sets up once is in place); its figure is the child's
// peak resident memory above what it held when the case began. Usage, from the repository root:
// build/bench/hostile_bodies_bench [work folder]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "sync/device_manifests.h"
#include "sync/multistatus.h"
#include "sync/restore_archive.h"
#include "sync/restore_source.h"
#include "sync/sync_status.h"
#include "sync/test_webdav.h"
#include "sync/webdav_request.h"
#include "synthetic_library.h"

extern char** environ;

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 100'000;

class MemoryStore : public platform::CredentialStore {
 public:
  Result<std::optional<std::string>> read(const std::string&) override {
    return std::optional<std::string>{};
  }
  Result<void> write(const std::string&, const std::string&) override { return {}; }
  Result<void> remove(const std::string&) override { return {}; }
};

long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field)) return std::atol(line.c_str() + std::string_view(field).size());
  }
  return -1;
}

void run(const fs::path& file, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ) != 0 ||
      waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", file.c_str());
    std::exit(1);
  }
}

std::string uuid_of(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", n, n);
  return text;
}

// The listing the XML reader makes the most of: empty elements up to one byte under the cap.
void write_dense_listing(const fs::path& file) {
  constexpr std::string_view kStart = R"(<?xml version="1.0"?><d:multistatus xmlns:d="DAV:">)";
  constexpr std::string_view kEnd = "</d:multistatus>";
  const std::uint64_t size = kListingCap.bytes - 1;
  std::ofstream out(file, std::ios::binary);
  out << kStart;
  std::uint64_t left = size - kStart.size() - kEnd.size();
  for (; left >= 4; left -= 4) out << "<a/>";
  out << std::string(left, ' ') << kEnd;
}

// Other listings a reader may make much of, each filled up to one byte under the cap: a piece
// repeated with its number, between a head and a tail.
struct ListingShape {
  std::string name;
  std::string head;
  std::string piece;  // "{}" takes the piece's number
  std::string tail;
};

const std::vector<ListingShape>& listing_shapes() {
  static const std::vector<ListingShape> shapes = {
      {"distinct element names", R"(<d:multistatus xmlns:d="DAV:">)", "<e{}/>", "</d:multistatus>"},
      {"distinct attribute names, one tag", R"(<d:multistatus xmlns:d="DAV:"><e)", R"( a{}="")",
       "/></d:multistatus>"},
      {"distinct attribute names, one a tag", R"(<d:multistatus xmlns:d="DAV:">)", R"(<e a{}=""/>)",
       "</d:multistatus>"},
      {"entity declarations", "<!DOCTYPE d:multistatus [", R"(<!ENTITY e{} "">)",
       R"(]><d:multistatus xmlns:d="DAV:"></d:multistatus>)"},
      {"one comment", R"(<d:multistatus xmlns:d="DAV:"><!--)", "xxxxxxxxxxxxxxxx",
       "--></d:multistatus>"},
      {"distinct manifest names", R"(<d:multistatus xmlns:d="DAV:">)", "<d:href>{}.json</d:href>",
       "</d:multistatus>"},
  };
  return shapes;
}

void write_listing_shape(const ListingShape& shape, const fs::path& file) {
  const std::uint64_t room = kListingCap.bytes - 1 - shape.head.size() - shape.tail.size();
  std::string body;
  for (int n = 0;; ++n) {
    std::string piece = shape.piece;
    if (const auto at = piece.find("{}"); at != std::string::npos) {
      piece.replace(at, 2,
                    shape.name == "distinct manifest names" ? uuid_of(n) : std::to_string(n));
    }
    if (body.size() + piece.size() > room) break;
    body += piece;
  }
  std::ofstream(file, std::ios::binary)
      << shape.head << body << std::string(room - body.size(), ' ') << shape.tail;
}

// The listing file read as a body arrives: in pieces of 16 KiB.
std::string read_listing_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  MultistatusReader reader;
  std::vector<char> piece(16 * 1024);
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    reader.add({piece.data(), static_cast<std::size_t>(in.gcount())});
  }
  auto names = reader.finish();
  if (!names) return "refused: " + names.error();
  return "ok, " + std::to_string(names->size()) + " names";
}

void write_manifest(const fs::path& file) {
  std::string text = R"({"version":1,"records":[)";
  int n = 0;
  for (Item& item : bench::synthetic_items(kEntries)) {
    item.status = ItemStatus::Ready;
    item.error.reset();
    Record record{.id = item.id,
                  .revision = uuid_of(n),
                  .mediaRevision = uuid_of(n),
                  .modifiedAt = 1'700'000'000'000 + n};
    for (const Asset& asset : item.assets) {
      record.files[asset.file] = 100'000;
      if (asset.videoFile) record.files[*asset.videoFile] = 900'000;
    }
    record.item = std::move(item);
    if (n++ > 0) text += ',';
    serialize_record(text, record);
  }
  text += "]}";
  std::ofstream(file, std::ios::binary) << text;
}

void write_backups(const fs::path& dir) {
  const fs::path library = dir / "library";
  fs::create_directories(library);
  bench::write_items_json(library, bench::synthetic_items(kEntries));
  std::ofstream(library / "collections.json") << R"({"folders":["收件箱"],"tags":[]})";
  const std::string script =
      "import sys, zipfile\n"
      "lib, legit, hostile = sys.argv[1:4]\n"
      "with zipfile.ZipFile(legit, 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    z.write(lib + '/items.json', 'items.json')\n"
      "    z.write(lib + '/collections.json', 'collections.json')\n"
      "with zipfile.ZipFile(hostile, 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    with z.open('items.json', 'w', force_zip64=True) as e:\n"
      "        e.write(b'[')\n"
      "        pad = b' ' * (1 << 20)\n"
      "        for _ in range(2048): e.write(pad)\n"
      "        e.write(b']')\n";
  run("python3", {"python3", "-c", script, library.string(), (dir / "legit.zip").string(),
                  (dir / "hostile.zip").string()});
}

bool port_open(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return open;
}

struct Case {
  std::string kind;
  std::string input;
  std::function<std::string()> body;  // gives "ok" or the failure text
};

// Runs the case in a child; gives its peak above its start, its time and its outcome. A warm child
// first makes `warm_up` (one small request, as a running program has made many) and counts its
// peak from there on, leaving out what the first request of a process sets up once.
std::string run_in_child(const Case& c, const std::function<void()>& warm_up) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::exit(1);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    if (warm_up) {
      warm_up();
      std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    }
    const long start = status_kib("VmRSS:");
    const auto began = std::chrono::steady_clock::now();
    const std::string outcome = c.body();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const long peak = status_kib("VmHWM:");
    char figures[64];
    std::snprintf(figures, sizeof figures, "%.1f MiB\t%.3f s\t", (peak - start) / 1024.0, seconds);
    const std::string line = figures + outcome;
    (void)::write(pipe_fds[1], line.data(), line.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string line;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) line.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return line;
}

void measure(const Case& c, const std::function<void()>& warm_up) {
  const std::string cold = run_in_child(c, {});
  const std::string warm = run_in_child(c, warm_up);
  std::printf("%-16s %-48s cold %s\n%-16s %-48s warm %s\n", c.kind.c_str(), c.input.c_str(),
              cold.c_str(), "", "", warm.c_str());
  std::fflush(stdout);
}

std::string outcome(const Result<void>& r) {
  return r ? "ok" : "refused: " + r.error();
}

std::string read_manifests(const std::string& base) {
  auto target = validate_webdav_address(base, "ann", "pw");
  if (!target) return target.error();
  SyncPass pass;
  pass.target = std::move(*target);
  AppState state("/nonexistent/rules.json", nullptr, std::make_shared<LibraryStore>(LibraryData{}),
                 nullptr, std::make_shared<Guarded<SyncStatus>>("sync_status"));
  auto ended = read_device_manifests(pass, state);
  if (!ended) return "refused: " + ended.error();
  return "ok, " + std::to_string(pass.remote_records.size()) + " records";
}

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) {
  using namespace tessary;
  const fs::path dir = argc > 1 ? fs::path(argv[1])
                                : fs::temp_directory_path() /
                                      ("tessary-hostile-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::printf("writing the legitimate documents and the hostile archive in %s\n", dir.c_str());
  std::fflush(stdout);
  // Written by a child, so that this process stays small and every case starts from the same
  // few megabytes.
  if (const pid_t writer = ::fork(); writer == 0) {
    write_dense_listing(dir / "listing.xml");
    for (std::size_t n = 0; n < listing_shapes().size(); ++n) {
      write_listing_shape(listing_shapes()[n], dir / ("shape-" + std::to_string(n) + ".xml"));
    }
    write_manifest(dir / "manifest.json");
    write_backups(dir);
    ::_exit(0);
  } else {
    ::waitpid(writer, nullptr, 0);
  }
  std::printf(
      "dense listing %.1f MB, manifest %.1f MB, items.json %.1f MB, hostile archive %.1f MB\n",
      fs::file_size(dir / "listing.xml") / 1e6, fs::file_size(dir / "manifest.json") / 1e6,
      fs::file_size(dir / "library" / "items.json") / 1e6,
      fs::file_size(dir / "hostile.zip") / 1e6);

  const int port = 20000 + ::getpid() % 20000;
  // The WebDAV server of the tests that check these caps.
  const std::string script = "tests/sync/fixtures/oversized_webdav.py";
  if (!fs::exists(script)) {
    std::fprintf(stderr, "run from the repository root: %s is missing\n", script.c_str());
    return 1;
  }
  std::vector<std::string> args = {"python3",
                                   script,
                                   std::to_string(port),
                                   "/dev/null",
                                   std::to_string(std::uint64_t{1} << 30),
                                   std::to_string(std::uint64_t{1} << 30),
                                   (dir / "listing.xml").string(),
                                   (dir / "manifest.json").string()};
  std::vector<char*> argv_server;
  for (auto& a : args) argv_server.push_back(a.data());
  argv_server.push_back(nullptr);
  pid_t server = 0;
  if (posix_spawnp(&server, "python3", nullptr, nullptr, argv_server.data(), environ) != 0)
    return 1;
  for (int i = 0; i < 100 && !port_open(port); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  std::printf("%-16s %-48s %s\n", "kind", "input",
              "child started cold or after a warm-up request: peak above start, time, outcome");
  const auto connection_test = [&](const std::string& path) {
    MemoryStore store;
    return outcome(test_webdav(store, base + path, "ann", "pw"));
  };
  const auto newest_backup = [&](const std::string& path) {
    auto client = HttpClient::create();
    if (!client) return client.error();
    return outcome(download_latest_webdav_backup(**client, WebDavConfig{base + path, "ann", "pw"},
                                                 dir / "download.zip"));
  };
  std::vector<Case> cases = {
      {"listing (test)", "floor: one entry", [&] { return connection_test("/one/dav/"); }},
      {"listing (test)", "legitimate: 10,000 devices, 4.0 MB",
       [&] { return connection_test("/many-devices/dav/"); }},
      {"listing (test)", "hostile: 1 GiB multistatus",
       [&] { return connection_test("/big-listing/dav/"); }},
      {"listing (test)", "hostile: empty elements, 1 byte under the cap",
       [&] { return connection_test("/file-listing/dav/"); }},
      {"listing (sync)", "legitimate: 10,000 devices, 4.0 MB",
       [&] { return read_manifests(base + "/many-devices/dav/"); }},
      {"listing (sync)", "hostile: 1 GiB multistatus",
       [&] { return read_manifests(base + "/big-listing/dav/"); }},
      {"backup listing", "legitimate: 10,000 backups, 8.3 MB",
       [&] { return newest_backup("/many-backups/dav"); }},
      {"backup listing", "hostile: 40 MiB", [&] { return newest_backup("/long-backups/dav"); }},
      {"backup listing", "hostile: 1 GiB", [&] { return newest_backup("/big-listing/dav"); }},
      {"manifest", "legitimate: 100,000 records",
       [&] { return read_manifests(base + "/file-manifest/dav/"); }},
      {"manifest", "hostile: 1 GiB", [&] { return read_manifests(base + "/big-manifest/dav/"); }},
      {"backup library", "legitimate: items.json of 100,000 items",
       [&] {
         fs::remove_all(dir / "unpacked-legit");
         return outcome(unpack_backup(dir / "legit.zip", dir / "unpacked-legit"));
       }},
      {"backup library", "hostile: items.json unpacking to 2 GiB",
       [&] { return outcome(unpack_backup(dir / "hostile.zip", dir / "unpacked-hostile")); }},
  };
  // The reader alone (no request), on the other listings a reader may make much of.
  for (std::size_t n = 0; n < listing_shapes().size(); ++n) {
    const fs::path file = dir / ("shape-" + std::to_string(n) + ".xml");
    cases.push_back({"listing (reader)", "hostile: " + listing_shapes()[n].name,
                     [file] { return read_listing_file(file); }});
  }
  const auto warm_up = [&] { (void)connection_test("/one/dav/"); };
  for (const Case& c : cases) measure(c, warm_up);
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  if (argc <= 1) fs::remove_all(dir);
  return 0;
}
