#pragma once
// The file operations the library's and the settings' files are read and written with, behind one
// interface, so that a test can put a file system that fails on purpose in place of the real one.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/file_error.h"

namespace tessary::platform {

// An open file: its descriptor, the name it was opened by (failures name it) and, for a regular
// file opened for reading, its size at opening.
struct OpenFile {
  int descriptor = -1;
  std::filesystem::path path;
  std::optional<std::uint64_t> size;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // An existing file opened for reading; none when there is no such file; a folder fails with
  // EISDIR.
  virtual FileResult<std::optional<OpenFile>> open_for_reading(
      const std::filesystem::path& path) = 0;
  // Up to `size` bytes from `offset` on; 0 at the end. Several threads may read one file at once.
  virtual FileResult<std::size_t> read_at(const OpenFile& file, char* into, std::size_t size,
                                          std::uint64_t offset) = 0;

  // Creates the file, or empties an existing one, for writing (mode 0644 before the umask).
  virtual FileResult<OpenFile> create(const std::filesystem::path& path) = 0;
  // Creates a new file for writing; fails with EEXIST when the name is taken, so two writers never
  // share one.
  virtual FileResult<OpenFile> create_new(const std::filesystem::path& path) = 0;
  // Writes the bytes or the first part of them: gives how many, which can be fewer than asked.
  virtual FileResult<std::size_t> write(const OpenFile& file, std::string_view bytes) = 0;
  // Returns once the file's content is on the disk.
  virtual FileResult<void> sync(const OpenFile& file) = 0;
  // Closes the file; it is closed (descriptor -1) even when this fails.
  virtual FileResult<void> close(OpenFile& file) = 0;

  // Renames `from`, replacing `to` when it exists; a failure names `to`.
  virtual FileResult<void> rename(const std::filesystem::path& from,
                                  const std::filesystem::path& to) = 0;
  // Gives the file `from` the second name `to`; fails with EEXIST when `to` is taken.
  virtual FileResult<void> link(const std::filesystem::path& from,
                                const std::filesystem::path& to) = 0;
  // Removes the name; never a folder.
  virtual FileResult<void> remove(const std::filesystem::path& path) = 0;
  // Whether the name exists (a symbolic link is not followed).
  virtual FileResult<bool> exists(const std::filesystem::path& path) = 0;
  // Returns once the folder's entries (a file renamed into it) are on the disk.
  virtual FileResult<void> sync_folder(const std::filesystem::path& folder) = 0;
};

// The file system in use: the real one, unless a test has put another in its place.
FileSystem& file_system();

// Writes all the bytes, write after write; a write that takes nothing fails with EIO.
FileResult<void> write_all(FileSystem& files, const OpenFile& file, std::string_view bytes);

// Creates a file that must not exist yet and writes the bytes into it.
FileResult<void> write_new_file(FileSystem& files, const std::filesystem::path& path,
                                std::string_view bytes);

// Puts `files` in place of the file system in use while the object lives (tests).
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& files);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

// Closes a file still open when the scope is left early (on a failure or a throw). A close whose
// failure matters is made explicitly before.
class CloseOnExit {
 public:
  CloseOnExit(FileSystem& files, OpenFile& file) : files_(files), file_(file) {}
  ~CloseOnExit() {
    if (file_.descriptor >= 0) (void)files_.close(file_);
  }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;

 private:
  FileSystem& files_;
  OpenFile& file_;
};

}  // namespace tessary::platform
