#pragma once
// libzip sources that read a file only while the archive is written, so that any number of files
// can be added without holding them open.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct zip;
struct zip_source;

namespace tessary {

// The source of the file's bytes, leaving the file's size and time out of its stat: libzip then
// starts the entry in large-file mode (a ZIP64 extra field in its local header) and gives it no
// time of its own. Null with libzip's error set on the archive. When opening or reading the file
// fails, the system's text is left in `io_error` (shared by every source of one archive), so that
// a failed close can name it.
zip_source* zip_file_source(zip* archive, std::filesystem::path path,
                            std::shared_ptr<std::string> io_error);

// The file that could not be read while an archive was written, and the system's text.
struct UnreadableFile {
  std::filesystem::path path;
  std::string text;
};

// The source of a regular file whose size is taken when libzip first asks for it (so that no
// large-file field is written for it). Opening it, finding it no regular file or of another size
// than first taken, or a failed or short read fails the source and leaves the file in
// `unreadable` (shared by the sources of one archive; the first failure stays).
zip_source* zip_sized_file_source(zip* archive, std::filesystem::path path,
                                  std::shared_ptr<std::optional<UnreadableFile>> unreadable);

}  // namespace tessary
