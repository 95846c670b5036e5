// Writing ZIP archives: file entries read only at close, and a failed close that leaves the
// destination as it was.
#include "common/zip_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zip.h>

#include <filesystem>
#include <string>

#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Lowers the open-file limit for the scope.
class ScopedFileLimit {
 public:
  // Only the soft limit is lowered; the hard limit is kept, so the destructor can raise the soft
  // limit back to old_.
  explicit ScopedFileLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = soft;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~ScopedFileLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }

 private:
  rlimit old_{};
};

// Reads a whole entry into a string sized by its stat, or returns "<missing>" when no entry has
// that name.
std::string entry_text(zip_t* archive, const char* name) {
  zip_stat_t stat;
  if (zip_stat(archive, name, 0, &stat) != 0) return "<missing>";
  std::string bytes(stat.size, '\0');
  zip_file_t* file = zip_fopen(archive, name, 0);
  zip_fread(file, bytes.data(), stat.size);
  zip_fclose(file);
  return bytes;
}

// With 600 source files and a soft limit of 64 descriptors, the writer cannot keep one file open
// for each add_file call until close.
TEST(ZipWriter, FileEntriesBeyondTheOpenFileLimit) {
  TempDir temp{"tessary-zip-writer"};
  constexpr int kFiles = 600;
  for (int i = 0; i < kFiles; ++i) {
    write_file_text(temp / ("f" + std::to_string(i)), "content " + std::to_string(i));
  }
  {
    // The block restores the limit and ends the writer before the archive is opened for reading.
    ScopedFileLimit limit(64);
    auto zip = ZipWriter::create(temp / "out.zip");
    ASSERT_TRUE(zip) << zip.error();
    for (int i = 0; i < kFiles; ++i) {
      ASSERT_TRUE(zip->add_file("files/" + std::to_string(i) + ".bin",
                                temp / ("f" + std::to_string(i)), ZipMethod::Stored));
    }
    ASSERT_TRUE(zip->add_bytes("empty.txt", "", ZipMethod::Deflated));
    auto closed = zip->close();
    ASSERT_TRUE(closed) << closed.error();
  }
  int error = 0;
  // ZIP_CHECKCONS makes libzip check the archive's consistency while opening it.
  zip_t* archive = zip_open((temp / "out.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(archive, nullptr) << error;
  // 600 file entries plus empty.txt.
  EXPECT_EQ(zip_get_num_entries(archive, 0), kFiles + 1);
  EXPECT_EQ(entry_text(archive, "files/599.bin"), "content 599");
  EXPECT_EQ(entry_text(archive, "empty.txt"), "");
  zip_close(archive);
}

TEST(ZipWriter, FailedCloseLeavesTheDestinationAsItWas) {
  TempDir temp{"tessary-zip-writer"};
  write_file_text(temp / "out.zip", "earlier");
  write_file_text(temp / "picture.jpg", "bytes");
  auto zip = ZipWriter::create(temp / "out.zip");
  ASSERT_TRUE(zip) << zip.error();
  ASSERT_TRUE(zip->add_bytes("note.md", "text", ZipMethod::Deflated));
  ASSERT_TRUE(zip->add_file("picture.jpg", temp / "picture.jpg", ZipMethod::Stored));
  // The source disappears after add_file accepted it, so the failure only shows at close, which
  // names the path and its error text.
  fs::remove(temp / "picture.jpg");
  auto closed = zip->close();
  ASSERT_FALSE(closed);
  EXPECT_FALSE(closed.error().empty());
  ASSERT_TRUE(zip->unreadable_file());
  EXPECT_EQ(zip->unreadable_file()->path, temp / "picture.jpg");
  EXPECT_EQ(zip->unreadable_file()->text, "No such file or directory");
  // The destination still holds the "earlier" text that was written before the writer was made.
  EXPECT_EQ(read_file_text(temp / "out.zip"), "earlier");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

// A second entry with the same name fails at add_bytes with libzip's own message, before close is
// ever reached.
TEST(ZipWriter, DuplicateNameIsRefusedWithLibzipsText) {
  TempDir temp{"tessary-zip-writer"};
  auto zip = ZipWriter::create(temp / "out.zip");
  ASSERT_TRUE(zip);
  ASSERT_TRUE(zip->add_bytes("a", "1", ZipMethod::Stored));
  auto again = zip->add_bytes("a", "2", ZipMethod::Stored);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "File already exists");
}

}  // namespace
}  // namespace tessary
