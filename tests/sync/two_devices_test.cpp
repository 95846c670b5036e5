#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "library/library_files.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "support/webdav_servers.h"

extern char** environ;

namespace tessary {
namespace {

namespace fs = std::filesystem;

// One device: the driver program on its own app data folder, talked to line by line.
class Device {
 public:
  Device(const fs::path& app_data, const std::string& address) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string driver = TESSARY_SYNC_DEVICE_DRIVER;
    const std::string data = app_data.string();
    std::vector<char*> argv = {const_cast<char*>(driver.c_str()),  const_cast<char*>(data.c_str()),
                               const_cast<char*>(address.c_str()), const_cast<char*>("ann"),
                               const_cast<char*>("s3cret"),        nullptr};
    if (::posix_spawn(&pid_, driver.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start the driver");
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~Device() {
    std::fclose(to_);
    std::fclose(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // Sends a command without waiting for its answer.
  void start(const std::string& command) {
    std::fputs((command + "\n").c_str(), to_);
    std::fflush(to_);
  }
  // Ends the device at once, as a crash or a power cut would.
  void kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The answer line of one command.
  std::string send(const std::string& command) {
    start(command);
    return read_line();
  }
  // The next line the device writes.
  std::string read_line() {
    std::string line;
    for (int c; (c = std::fgetc(from_)) != EOF && c != '\n';) line.push_back(static_cast<char>(c));
    return line;
  }
  // The answer's text after "ok ", failing the test on an error.
  std::string ok(const std::string& command) {
    const std::string line = send(command);
    EXPECT_TRUE(line.starts_with("ok")) << command << " → " << line;
    return line.size() > 3 ? line.substr(3) : "";
  }
  std::string capture(const std::string& text) {
    const std::string id = ok("capture " + text);
    return id.size() > 2 ? id.substr(1, id.size() - 2) : id;  // a JSON string
  }

 private:
  pid_t pid_ = -1;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
};

class TwoDevices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { apache = new ApacheDavServer("ann", "s3cret"); }
  static void TearDownTestSuite() { delete apache; }

  fs::path library(char device) { return root / std::string(1, device) / "Library"; }
  const Item* find(char device, const std::string& id) {
    loaded = load_library(library(device));
    for (const Item& item : loaded.items) {
      if (item.id == id) return &item;
    }
    return nullptr;
  }

  static ApacheDavServer* apache;
  TempDir root{"tessary-two-devices"};
  LibraryData loaded;
};
ApacheDavServer* TwoDevices::apache = nullptr;

TEST_F(TwoDevices, AnItemWithMediaArrivesByteIdenticalAndADeleteFollows) {
  std::string bytes(250'000, '\0');
  std::mt19937 random(7);
  for (char& c : bytes) c = static_cast<char>(random());
  write_file_text(root / "photo.jpg", bytes);

  Device a(root / "a", apache->url());
  Device b(root / "b", apache->url());
  const std::string id = a.capture("a note from A");
  a.ok("attach " + id + " photo.jpg " + (root / "photo.jpg").string());
  a.ok("pass");
  b.ok("pass");

  const Item* original = find('a', id);
  ASSERT_NE(original, nullptr);
  const Item sent = *original;
  const Item* arrived = find('b', id);
  ASSERT_NE(arrived, nullptr);
  EXPECT_EQ(*arrived, sent);
  EXPECT_EQ(read_file_text(library('b') / "media" / id / "photo.jpg"), bytes);

  a.ok("delete " + id);
  a.ok("pass");
  b.ok("pass");
  EXPECT_EQ(find('b', id), nullptr);
  EXPECT_FALSE(fs::exists(library('b') / "media" / id));
  for (char device : {'a', 'b'}) {
    for (const auto& entry : fs::directory_iterator(library(device))) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".sync-staging-"));
    }
  }
}

// The pages of the device a pass brings changes to are told which items the pass added, changed
// and removed.
TEST_F(TwoDevices, APassNamesTheItemsItBringsChangesAndRemoves) {
  Device a(root / "a", apache->url());
  Device b(root / "b", apache->url());
  const std::string kept = a.capture("留着的笔记");
  const std::string edited = a.capture("要改的笔记");
  const std::string deleted = a.capture("要删的笔记");
  a.ok("pass");
  b.ok("told");
  b.ok("pass");
  const auto sorted = [](std::vector<std::string> ids) {
    std::sort(ids.begin(), ids.end());  // a pass takes its records in id order
    return Json(ids);
  };
  const auto told = [](const Json& ids, const Json& removed) {
    return Json::array({Json{{"all", false}, {"ids", ids}, {"removed", removed}}}).dump();
  };
  // The server also holds what earlier tests left on it, removed or not: B's first pass names
  // those too, beside A's three notes.
  const Json first = Json::parse(b.ok("told"));
  ASSERT_EQ(first.size(), 1u) << first;
  EXPECT_EQ(first[0]["all"], false);
  for (const std::string& id : {kept, edited, deleted}) {
    EXPECT_NE(std::ranges::find(first[0]["ids"], Json(id)), first[0]["ids"].end()) << id << first;
  }

  a.ok("edit " + edited + " 改过的标题");
  a.ok("delete " + deleted);
  const std::string added = a.capture("新来的笔记");
  a.ok("pass");
  b.ok("pass");
  EXPECT_EQ(b.ok("told"), told(sorted({edited, added}), Json::array({deleted})));

  // A pass that brings nothing tells nothing.
  b.ok("pass");
  EXPECT_EQ(b.ok("told"), "[]");
}

TEST_F(TwoDevices, BothEditOneItemAndBothEndWithTheLaterEdit) {
  Device a(root / "a", apache->url());
  Device b(root / "b", apache->url());
  const std::string id = a.capture("shared note");
  a.ok("pass");
  b.ok("pass");
  ASSERT_NE(find('b', id), nullptr);

  a.ok("edit " + id + " older title");
  // The edits differ in time by at least a millisecond, so the order decides, not the revision.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  b.ok("edit " + id + " newer title");
  a.ok("pass");
  b.ok("pass");
  a.ok("pass");
  for (char device : {'a', 'b'}) {
    const Item* item = find(device, id);
    ASSERT_NE(item, nullptr) << device;
    EXPECT_EQ(item->title, "newer title") << device;
  }
}

TEST_F(TwoDevices, ADeviceKilledDuringItsUploadConvergesOnTheNextRun) {
  std::string bytes(48 << 20, '\0');
  std::mt19937 random(11);
  for (std::size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = static_cast<char>(random());
  write_file_text(root / "video.mp4", bytes);

  std::string id;
  {
    Device a(root / "a", apache->url());
    id = a.capture("a large video");
    a.ok("attach " + id + " video.mp4 " + (root / "video.mp4").string());
    a.start("pass");
    // Killed once the upload has begun: its revision folder exists on the server.
    const fs::path objects = apache->folder() / "TessarySync" / "v1" / "objects";
    for (int i = 0; i < 30'000 && (!fs::exists(objects) || fs::is_empty(objects)); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    a.kill();
    ASSERT_TRUE(fs::exists(objects) && !fs::is_empty(objects));
  }
  Device a(root / "a", apache->url());
  a.ok("pass");
  Device b(root / "b", apache->url());
  b.ok("pass");
  EXPECT_EQ(read_file_text(library('b') / "media" / id / "video.mp4"), bytes);
  for (const auto& entry : fs::directory_iterator(library('a'))) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".sync-staging-")) << entry.path();
  }
}

// What a change to an entry shows: its inode (the atomic writer renames a new file into place) and
// its modification time (a folder's moves when an entry is made or removed in it).
struct EntryStamp {
  ino_t inode = 0;
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  bool operator==(const EntryStamp&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EntryStamp& stamp) {
  return out << "inode " << stamp.inode << " modified " << stamp.seconds << "."
             << stamp.nanoseconds;
}

// Every entry of the folder and below it by path, the folder itself as ".".
std::map<std::string, EntryStamp> entry_stamps(const fs::path& folder) {
  std::map<std::string, EntryStamp> out;
  const auto add = [&](const fs::path& path, const std::string& name) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return;
    out[name] = {info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
  };
  add(folder, ".");
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    add(entry.path(), fs::relative(entry.path(), folder).generic_string());
  }
  return out;
}

TEST_F(TwoDevices, PassesThatFindNothingChangedTouchNothingHereOrOnTheServer) {
  std::error_code ignored;
  fs::remove_all(apache->folder() / "TessarySync", ignored);
  write_file_text(root / "photo.jpg", std::string(100'000, 'p'));
  Device a(root / "a", apache->url());
  Device b(root / "b", apache->url());
  const std::string id = a.capture("a note with a photo");
  a.ok("attach " + id + " photo.jpg " + (root / "photo.jpg").string());
  const std::string other = b.capture("a note from B");
  // Until both devices hold both items, every upload is marked done and each device's manifest
  // lists the record it took in from the other.
  for (int round = 0; round < 3; ++round) {
    a.ok("pass");
    b.ok("pass");
  }
  ASSERT_NE(find('a', other), nullptr);
  ASSERT_NE(find('b', id), nullptr);

  const auto local_a = entry_stamps(root / "a");
  const auto local_b = entry_stamps(root / "b");
  const auto remote = entry_stamps(apache->folder() / "TessarySync");
  ASSERT_TRUE(local_a.contains("Library/items.json") &&
              local_a.contains("Library/sync-state.json"));
  for (int round = 0; round < 4; ++round) {
    const std::string status = a.ok("pass");
    EXPECT_TRUE(status.find("\"error\":null") != std::string::npos) << status;
    b.ok("pass");
  }
  EXPECT_EQ(entry_stamps(root / "a"), local_a);
  EXPECT_EQ(entry_stamps(root / "b"), local_b);
  EXPECT_EQ(entry_stamps(apache->folder() / "TessarySync"), remote);

  // A change after the idle passes still goes out and comes in.
  a.ok("edit " + id + " a new title");
  a.ok("pass");
  b.ok("pass");
  const Item* edited = find('b', id);
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->title, "a new title");
}

// A device killed at a pause point of its pass: after the first record's media came down, after
// the commit's first media folder move, or once items.json is replaced but not yet the journal.
class KilledPass : public TwoDevices, public ::testing::WithParamInterface<const char*> {
 protected:
  // Whether every item of the device's items.json has its media files, and its title says which
  // version of the media it has: "v2" items hold more.jpg, others do not.
  void expect_items_match_media(char device) {
    for (const Item& item : load_library(library(device)).items) {
      for (const Asset& asset : item.assets) {
        EXPECT_TRUE(fs::exists(library(device) / asset.file)) << device << " " << asset.file;
      }
      const bool second = fs::exists(library(device) / "media" / item.id / "more.jpg");
      EXPECT_EQ(second, item.title.ends_with("v2")) << device << " " << item.title;
    }
  }
  void expect_no_staging(char device) {
    for (const auto& entry : fs::directory_iterator(library(device))) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".sync-staging-")) << entry.path();
    }
  }
};

TEST_P(KilledPass, TheNextRunConvergesWithNothingLost) {
  // Records of earlier tests would flow in too.
  std::error_code ignored;
  fs::remove_all(apache->folder() / "TessarySync", ignored);
  const std::string first(200'000, 'a');
  const std::string second(300'000, 'b');
  write_file_text(root / "photo.jpg", first);
  write_file_text(root / "more.jpg", second);

  Device a(root / "a", apache->url());
  std::vector<std::string> ids;
  for (const char* text : {"x v1", "y v1"}) {
    ids.push_back(a.capture(text));
    a.ok("attach " + ids.back() + " photo.jpg " + (root / "photo.jpg").string());
    a.ok("edit " + ids.back() + " " + text);
  }
  a.ok("pass");
  {
    Device b(root / "b", apache->url());
    b.ok("pass");
    ASSERT_NE(find('b', ids[0]), nullptr);
    for (const std::string& id : ids) {
      a.ok("attach " + id + " more.jpg " + (root / "more.jpg").string());
      a.ok("edit " + id + " " + id + " v2");
    }
    a.ok("pass");
    b.ok("pause " + std::string(GetParam()));
    EXPECT_EQ(b.send("pass"), "paused " + std::string(GetParam()));
    b.kill();
  }

  Device b(root / "b", apache->url());
  b.ok("ping");
  expect_no_staging('b');
  expect_items_match_media('b');
  for (const std::string& id : ids) EXPECT_NE(find('b', id), nullptr) << id;

  b.ok("pass");
  a.ok("pass");
  for (char device : {'a', 'b'}) {
    for (const std::string& id : ids) {
      const Item* item = find(device, id);
      ASSERT_NE(item, nullptr) << device << " " << id;
      EXPECT_EQ(item->title, id + " v2") << device;
      EXPECT_EQ(read_file_text(library(device) / "media" / id / "photo.jpg"), first) << device;
      EXPECT_EQ(read_file_text(library(device) / "media" / id / "more.jpg"), second) << device;
    }
    expect_no_staging(device);
    expect_items_match_media(device);
  }
}

INSTANTIATE_TEST_SUITE_P(AtEachPausePoint, KilledPass,
                         ::testing::Values("download", "moved", "items-written"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace tessary
