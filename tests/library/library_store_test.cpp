#include "library/library_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/zip_writer.h"
#include "export/markdown_import.h"
#include "library/item_json.h"
#include "library/item_list_reply.h"
#include "library/item_texts.h"
#include "library/library_files.h"
#include "library/new_item.h"
#include "platform/file_system.h"
#include "platform/linux/posix_file_system.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The real file system, except that the rename that puts a new items.json in place waits until
// the test lets it go, and then fails when the test says so. Every wait is bounded.
class HeldRenames final : public platform::FileSystem {
 public:
  template <class T>
  using FileResult = platform::FileResult<T>;
  using OpenFile = platform::OpenFile;

  FileResult<void> rename(const fs::path& from, const fs::path& to) override {
    if (to.filename() == "items.json") {
      std::unique_lock lock(mutex_);
      ++reached_;
      changed_.notify_all();
      if (!changed_.wait_for(lock, 10s, [&] { return released_ > 0; })) {
        return std::unexpected(platform::FileError{to, ETIMEDOUT});
      }
      --released_;
      if (fail_) return std::unexpected(platform::FileError{to, ENOSPC});
    }
    return real_.rename(from, to);
  }
  FileResult<std::optional<OpenFile>> open_for_reading(const fs::path& path) override {
    return real_.open_for_reading(path);
  }
  FileResult<std::size_t> read_at(const OpenFile& file, char* into, std::size_t size,
                                  std::uint64_t offset) override {
    return real_.read_at(file, into, size, offset);
  }
  FileResult<OpenFile> create(const fs::path& path) override { return real_.create(path); }
  FileResult<OpenFile> create_new(const fs::path& path) override { return real_.create_new(path); }
  FileResult<std::size_t> write(const OpenFile& file, std::string_view bytes) override {
    return real_.write(file, bytes);
  }
  FileResult<void> sync(const OpenFile& file) override { return real_.sync(file); }
  FileResult<void> close(OpenFile& file) override { return real_.close(file); }
  FileResult<void> link(const fs::path& from, const fs::path& to) override {
    return real_.link(from, to);
  }
  FileResult<void> remove(const fs::path& path) override { return real_.remove(path); }
  FileResult<bool> exists(const fs::path& path) override { return real_.exists(path); }
  FileResult<void> sync_folder(const fs::path& folder) override {
    return real_.sync_folder(folder);
  }
  // Waits until `count` renames of items.json have begun.
  bool reached(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return reached_ >= count; });
  }
  // Lets one rename go on (failing when `fail`).
  void release(bool fail = false) {
    const std::lock_guard lock(mutex_);
    fail_ = fail;
    ++released_;
    changed_.notify_all();
  }

 private:
  platform::PosixFileSystem real_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int reached_ = 0;
  int released_ = 0;
  bool fail_ = false;
};

struct HeldSave : ::testing::Test {
  TempDir root{"tessary-store"};
  fs::path dir = root / "Library";
  HeldRenames files;
  std::optional<platform::ScopedFileSystem> scope;
  std::optional<LibraryStore> store;

  void SetUp() override {
    fs::create_directories(dir);
    LibraryData library = load_library(dir);
    for (const char* id : {"a", "b"}) {
      Item item = new_item("", "X");
      item.id = id;
      item.title = "old";
      library.items.push_back(std::move(item));
    }
    ASSERT_TRUE(save_items(library));
    store.emplace(std::move(library));
    scope.emplace(files);
  }

  // Sets the title of item `index` through the store, on a thread of its own.
  std::future<Result<void>> set_title(std::size_t index, std::string title) {
    return std::async(std::launch::async, [this, index, title = std::move(title)] {
      return store->change([&](LibraryData& library) -> Result<LibraryChange> {
        return items_change(ChangedItems::item(library.items[index].id),
                            [index, before = std::exchange(library.items[index].title, title)](
                                LibraryData& l) { l.items[index].title = before; });
      });
    });
  }
  // The title of item `index` as a reader sees it, read as `random_item` reads the library.
  std::future<std::string> read_title(std::size_t index) {
    return std::async(std::launch::async,
                      [this, index] { return store->lock()->items[index].title; });
  }
  // An archive of one note titled "Imported".
  fs::path note_archive() {
    const fs::path zip = root / "notes.zip";
    auto writer = ZipWriter::create(zip);
    EXPECT_TRUE(writer) << writer.error();
    EXPECT_TRUE(writer &&
                writer->add_bytes("notes/a/index.md", "# Imported\n\ntext", ZipMethod::Deflated));
    EXPECT_TRUE(writer && writer->close());
    return zip;
  }
  std::vector<std::string> saved_titles() {
    std::vector<std::string> titles;
    for (const Item& item : load_library(dir).items) titles.push_back(item.title);
    return titles;
  }
};

TEST_F(HeldSave, AReaderIsAnsweredWhileAChangeIsBeingSaved) {
  auto change = set_title(0, "new");
  ASSERT_TRUE(files.reached(1));
  auto reader = read_title(0);
  const bool answered = reader.wait_for(2s) == std::future_status::ready;
  files.release();
  EXPECT_TRUE(answered) << "the reader waited for the save";
  EXPECT_EQ(reader.get(), "new");  // the change, its save under way
  EXPECT_TRUE(change.get());
  EXPECT_EQ(saved_titles(), (std::vector<std::string>{"new", "old"}));
}

TEST_F(HeldSave, AFailedSaveIsTakenBackAndTheReadersAreToldOnceItIs) {
  std::vector<std::string> told;  // what the library held each time the listener ran
  store->on_changed([&](const ChangedItems&) { told.push_back(store->lock()->items[0].title); });
  const auto generation = store->generation();
  auto change = set_title(0, "new");
  ASSERT_TRUE(files.reached(1));
  auto reader = read_title(0);
  const bool answered = reader.wait_for(2s) == std::future_status::ready;
  files.release(/*fail=*/true);
  EXPECT_TRUE(answered);
  const Result<void> saved = change.get();
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("无法保存收藏：")) << saved.error();
  EXPECT_EQ(store->lock()->items[0].title, "old");
  EXPECT_EQ(told, std::vector<std::string>{"old"});  // after the undo, so the reader reads again
  EXPECT_GT(store->generation(), generation + 1);    // the change and its undo
  EXPECT_EQ(saved_titles(), (std::vector<std::string>{"old", "old"}));
}

// A second change, and a writer of another kind that rewrites items.json itself (as a sync pass's
// commit does), wait for the save under way and land after it, in order.
TEST_F(HeldSave, OtherWritersWaitForTheSaveUnderWayAndLandInOrder) {
  auto first = set_title(0, "first");
  ASSERT_TRUE(files.reached(1));
  auto second = set_title(1, "second");
  std::promise<void> commit_began;
  auto commit = std::async(std::launch::async, [&] {
    (void)second.wait_for(100ms);  // most likely behind the second change, whichever way
    const auto writers = store->hold_files();
    auto library = store->lock();
    commit_began.set_value();
    library->items[0].title += "+synced";
    return save_items(*library);
  });
  EXPECT_EQ(commit_began.get_future().wait_for(300ms), std::future_status::timeout);
  EXPECT_EQ(second.wait_for(0s), std::future_status::timeout);
  files.release();  // the first
  EXPECT_TRUE(first.get());
  ASSERT_TRUE(files.reached(2));
  files.release();  // the next writer's
  ASSERT_TRUE(files.reached(3));
  files.release();  // and the last
  EXPECT_TRUE(second.get());
  EXPECT_TRUE(commit.get());
  EXPECT_EQ(saved_titles(), (std::vector<std::string>{"first+synced", "second"}));
  EXPECT_EQ(store->lock()->items[0].title, "first+synced");
}

// An import adds its items as a change does: items.json is written holding the writers' lock
// alone, and the readers of the library are answered meanwhile.
TEST_F(HeldSave, AReaderIsAnsweredWhileAnImportIsBeingSaved) {
  const fs::path zip = note_archive();
  auto import = std::async(std::launch::async, [&] { return import_markdown(*store, zip); });
  ASSERT_TRUE(files.reached(1));
  auto reader = read_title(2);
  const bool answered = reader.wait_for(2s) == std::future_status::ready;
  files.release();
  EXPECT_TRUE(answered) << "the reader waited for the import's save";
  EXPECT_EQ(reader.get(), "Imported");
  EXPECT_TRUE(import.get());
  EXPECT_EQ(saved_titles(), (std::vector<std::string>{"old", "old", "Imported"}));
}

// A point that a thread waits at until the test lets it go. Every wait is bounded.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;

  void pass() {
    std::unique_lock lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait_for(lock, 10s, [&] { return released; });
  }
  bool reached() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return entered; });
  }
  void release() {
    const std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

// The import takes the ids and links it checks its notes against as a reader of what is saved,
// holding the writers' lock alone: the readers of the library are answered meanwhile.
TEST_F(HeldSave, AReaderIsAnsweredWhileAnImportTakesItsDuplicateKeys) {
  const fs::path zip = note_archive();
  Gate gate;
  store->hold_saved_reads_for_test([&] { gate.pass(); });
  auto import = std::async(std::launch::async, [&] { return import_markdown(*store, zip); });
  const bool held = gate.reached();
  auto reader = read_title(0);
  const bool answered = reader.wait_for(2s) == std::future_status::ready;
  gate.release();
  files.release();  // the import's save
  EXPECT_TRUE(held) << "the import took its keys under the lock";
  EXPECT_TRUE(answered) << "the reader waited for the import's keys";
  EXPECT_EQ(reader.get(), "old");
  EXPECT_TRUE(import.get());
  store->hold_saved_reads_for_test({});
  EXPECT_EQ(saved_titles(), (std::vector<std::string>{"old", "old", "Imported"}));
}

// Writes an item's listed text as the list does, the first one only once the test lets it go: the
// list can be held while it gathers its texts.
struct ListGate : Gate {
  static ListGate& current() {
    static ListGate gate;
    return gate;
  }
  static void write(std::string& out, const Item& item) {
    current().pass();
    write_listed_item(out, item);
  }
};

struct HeldList : HeldSave {
  ListGate& gate = ListGate::current();

  void SetUp() override {
    HeldSave::SetUp();
    {
      const std::lock_guard lock(gate.mutex);
      gate.entered = gate.released = false;
    }
    store->lock()->list_texts = ItemTexts(ListGate::write);
  }
  void TearDown() override { gate.release(); }

  std::future<std::string> list() {
    return std::async(std::launch::async, [this] { return item_list_reply_text(*store); });
  }
};

// The list of a large library takes a while to sort and write; the commands that only read the
// library (`random_item`) are answered meanwhile.
TEST_F(HeldList, AReaderIsAnsweredWhileTheListIsGathered) {
  auto listed = list();
  ASSERT_TRUE(gate.reached());
  auto reader = read_title(0);
  const bool answered = reader.wait_for(2s) == std::future_status::ready;
  gate.release();
  EXPECT_TRUE(answered) << "the reader waited for the list";
  EXPECT_EQ(reader.get(), "old");
  const std::string text = listed.get();
  EXPECT_NE(text.find(R"("id":"a")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("id":"b")"), std::string::npos) << text;
}

// The list shows what is saved: a change whose save is under way is waited for, and one whose
// save fails never shows.
TEST_F(HeldList, TheListWaitsForTheSaveUnderWayAndShowsOnlyWhatLanded) {
  gate.release();
  for (const bool fail : {false, true}) {
    const std::string title = fail ? "lost" : "kept";
    auto change = set_title(0, title);
    ASSERT_TRUE(files.reached(fail ? 2 : 1));
    auto listed = list();
    const bool waited = listed.wait_for(300ms) == std::future_status::timeout;
    files.release(fail);
    EXPECT_TRUE(waited) << "the list was gathered while a save was under way";
    EXPECT_EQ(static_cast<bool>(change.get()), !fail);
    const std::string text = listed.get();
    EXPECT_NE(text.find(R"("title":"kept")"), std::string::npos) << text;
    EXPECT_EQ(text.find(R"("title":"lost")"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace tessary
