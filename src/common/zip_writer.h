#pragma once
// Writing a ZIP archive with libzip. Entries come from bytes or from files; every entry carries the
// time 1980-01-01 00:00:00, no directory entries are made, and the large-file (ZIP64) fields appear
// only for an entry that needs them. libzip writes the whole archive when it is closed, through a
// temporary file beside the destination that replaces it at once: until then the destination is
// left as it was, and a failed close leaves it so too.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/zip_file_source.h"

struct zip;
struct zip_source;

namespace tessary {

enum class ZipMethod {
  Stored,    // method 0
  Deflated,  // method 8, level 6
};

class ZipWriter {
 public:
  // Starts an archive that will replace the file at `path` when closed (created when missing).
  // Fails with libzip's text.
  static Result<ZipWriter> create(const std::filesystem::path& path);

  ZipWriter(ZipWriter&& other) noexcept;
  ZipWriter& operator=(ZipWriter&& other) noexcept;
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  // Discards an archive that was not closed; nothing is written.
  ~ZipWriter();

  // An entry holding the bytes (kept in memory until the archive is closed).
  Result<void> add_bytes(std::string_view name, std::string_view bytes, ZipMethod method);
  // An entry holding the file's content. The file is opened and read only when the archive is
  // closed, one at a time, so any number of them may be added. Its size is taken then too: no
  // large-file field is written for it.
  Result<void> add_file(std::string_view name, const std::filesystem::path& source,
                        ZipMethod method);

  // Writes the archive and its central directory and closes it; a failure gives libzip's text and
  // leaves the destination as it was. libzip writes no file for an archive without entries.
  Result<void> close();

  // After a failed close: the file added with `add_file` that could not be opened or read (gone,
  // moved, no longer a regular file, or changed in size while it was read), when that was why.
  const std::optional<UnreadableFile>& unreadable_file() const { return *unreadable_; }

 private:
  explicit ZipWriter(zip* archive)
      : archive_(archive), unreadable_(std::make_shared<std::optional<UnreadableFile>>()) {}
  Result<void> add_source(std::string_view name, zip_source* source, ZipMethod method);

  zip* archive_ = nullptr;
  std::shared_ptr<std::optional<UnreadableFile>> unreadable_;
};

}  // namespace tessary
