// The platform's atomic writer against a file system that fails on purpose (here rather than in
// tests/platform, whose suite needs a display).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/fake/faulty_file_system.h"
#include "platform/file_system.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary::platform {
namespace {

namespace fs = std::filesystem;

// The target holds these bytes before each write, so the test can tell whether it was replaced.
const std::string kOld = "[\"the old bytes\"]";

// Large enough to take several writes, with bytes that differ from place to place.
std::string new_bytes() {
  // The numbers 0 to 4999 joined by commas: 10×2 + 90×3 + 900×4 + 4000×5 = 23890 bytes.
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += std::to_string(i) + ",";
  return bytes;
}

struct AtomicFile : ::testing::Test {
  TempDir temp{"tessary-atomic-file"};
  const fs::path& dir = temp.path();
  const fs::path target = dir / "items.json";
  const fs::path temporary = dir / "items.json.tmp";

  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The faulty file system is installed only for this one call, while scope is alive.
  FileResult<void> write_through(FaultyFileSystem& files, std::string_view bytes) {
    ScopedFileSystem scope(files);
    return write_file_atomically(target, bytes);
  }
};

// ".tmp" is added to the whole file name, so "items.json" becomes "items.json.tmp" in the same
// folder.
TEST(TemporaryFilePath, IsTheSiblingWithTmpAppended) {
  for (const char* name :
       {"items.json", "collections.json", "settings.json", "parser-rules.json"}) {
    EXPECT_EQ(temporary_file_path(fs::path("/data/Library") / name),
              fs::path("/data/Library") / (std::string(name) + ".tmp"));
  }
}

// The error names where it happened: the temporary for create, write, sync and close, the target
// for the rename, and the folder for its sync. Only the folder sync comes after the rename, so the
// target already holds the new bytes even though the call fails. Every case leaves no temporary
// and no open file.
TEST_F(AtomicFile, EveryFailureLeavesNoTemporaryAndTheOldBytesUntilTheRename) {
  struct Case {
    const char* name;
    std::function<void(FaultyFileSystem&)> arrange;
    int error;
    fs::path blamed;
    bool replaced;  // the failure came after the rename
  };
  const Case cases[] = {
      {"disk full from the start", [](auto& f) { f.fill_after(0); }, ENOSPC, temporary, false},
      {"a short write, then the disk full", [](auto& f) { f.fill_after(1000); }, ENOSPC, temporary,
       false},
      {"short writes, then an I/O error",
       [](auto& f) {
         f.limit_writes(7);
         f.fill_after(50, EIO);
       },
       EIO, temporary, false},
      {"a write that takes nothing", [](auto& f) { f.limit_writes(0); }, EIO, temporary, false},
      {"the temporary cannot be made", [](auto& f) { f.fail(FileOperation::Create, EACCES); },
       EACCES, temporary, false},
      {"syncing the file", [](auto& f) { f.fail(FileOperation::Sync, EIO); }, EIO, temporary,
       false},
      {"closing the file", [](auto& f) { f.fail(FileOperation::Close, EIO); }, EIO, temporary,
       false},
      {"the rename", [](auto& f) { f.fail(FileOperation::Rename, EACCES); }, EACCES, target, false},
      {"syncing the folder", [](auto& f) { f.fail(FileOperation::SyncFolder, EIO); }, EIO, dir,
       true},
  };
  const std::string bytes = new_bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file_text(target, kOld);
    FaultyFileSystem files;
    c.arrange(files);
    auto written = write_through(files, bytes);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, c.error);
    EXPECT_EQ(written.error().text(), c.blamed.string() + ": " + std::strerror(c.error));
    // EXPECT_TRUE with == prints no values on failure, so the long byte strings stay out of the
    // output.
    EXPECT_TRUE(read_file_text(target) == (c.replaced ? bytes : kOld));
    EXPECT_EQ(names(), std::vector<std::string>{"items.json"});
    EXPECT_EQ(files.open_files(), 0u);
  }
}

// An empty write leaves an empty target. The stale temporary is longer than kOld, so the target
// matches exactly only if the new temporary does not keep the old trailing bytes.
TEST_F(AtomicFile, ASuccessReplacesTheTargetWholeAndLeavesNoTemporary) {
  struct Case {
    const char* name;
    std::function<void(const AtomicFile&, FaultyFileSystem&)> arrange;
    std::string bytes;
  };
  const Case cases[] = {
      {"over an older file", [](auto& t, auto&) { write_file_text(t.target, kOld); }, new_bytes()},
      {"no file yet", [](auto& t, auto&) { fs::remove(t.target); }, new_bytes()},
      {"nothing to write", [](auto& t, auto&) { write_file_text(t.target, kOld); }, ""},
      {"short writes", [](auto&, auto& f) { f.limit_writes(7); }, new_bytes()},
      {"a longer stale temporary",
       [](auto& t, auto&) { write_file_text(t.temporary, new_bytes() + new_bytes()); }, kOld},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFileSystem files;
    c.arrange(*this, files);
    auto written = write_through(files, c.bytes);
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_TRUE(read_file_text(target) == c.bytes);
    EXPECT_EQ(names(), std::vector<std::string>{"items.json"});
    EXPECT_EQ(files.open_files(), 0u);
  }
}

// With the writes removed, the calls run: create the temporary, sync it, close it, rename it over
// the target, then sync the folder. The file is synced before the rename and the folder after it.
TEST_F(AtomicFile, TheFileIsSyncedBeforeTheRenameAndTheFolderAfter) {
  FaultyFileSystem files;
  ASSERT_TRUE(write_through(files, new_bytes()));
  std::vector<FileCall> calls = files.calls();
  std::erase_if(calls, [](const FileCall& call) { return call.operation == FileOperation::Write; });
  const std::vector<FileCall> expected = {
      {FileOperation::Create, temporary, {}}, {FileOperation::Sync, temporary, {}},
      {FileOperation::Close, temporary, {}},  {FileOperation::Rename, temporary, target},
      {FileOperation::SyncFolder, dir, {}},
  };
  EXPECT_EQ(calls, expected);
}

// stop_at throws ProcessStopped, standing for the process ending at that step. The target keeps
// its old bytes and the temporary is left behind until remove_stale_temporaries runs on the next
// start.
TEST_F(AtomicFile, AStopBeforeTheRenameKeepsTheOldFileAndStartUpRemovesTheTemporary) {
  const std::string bytes = new_bytes();
  for (FileOperation stop : {FileOperation::Write, FileOperation::Sync, FileOperation::Rename}) {
    SCOPED_TRACE(static_cast<int>(stop));
    write_file_text(target, kOld);
    FaultyFileSystem files;
    files.stop_at(stop);
    EXPECT_THROW((void)write_through(files, bytes), ProcessStopped);
    EXPECT_EQ(files.open_files(), 0u);
    EXPECT_EQ(read_file_text(target), kOld);
    EXPECT_EQ(names(), (std::vector<std::string>{"items.json", "items.json.tmp"}));
    // A stop at Write leaves the temporary partly written, so its content is checked only for the
    // later stops.
    if (stop != FileOperation::Write) {
      EXPECT_TRUE(read_file_text(temporary) == bytes);
    }

    // The next start.
    remove_stale_temporaries(dir, {"items.json", "collections.json"});
    EXPECT_EQ(names(), std::vector<std::string>{"items.json"});
    EXPECT_EQ(read_file_text(target), kOld);
  }
}

TEST_F(AtomicFile, StartUpRemovesOnlyTheTemporariesOfTheNamedFiles) {
  for (const char* name : {"items.json.tmp", "settings.json.tmp", "notes.json.tmp", "items.json",
                           "collections.json"}) {
    write_file_text(dir / name, "x");
  }
  fs::create_directories(dir / "collections.json.tmp" / "inside");
  remove_stale_temporaries(dir, {"items.json", "collections.json", "settings.json"});
  EXPECT_EQ(names(), (std::vector<std::string>{"collections.json", "collections.json.tmp",
                                               "items.json", "notes.json.tmp"}));
  EXPECT_TRUE(fs::is_directory(dir / "collections.json.tmp" / "inside"));
}

}  // namespace
}  // namespace tessary::platform
