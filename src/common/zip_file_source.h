#pragma once
// A libzip source that reads a file only while the archive is written and leaves the file's size
// and time out of its stat: libzip then starts the entry in large-file mode (a ZIP64 extra field
// in its local header) and gives it no time of its own.
#include <filesystem>
#include <memory>
#include <string>

struct zip;
struct zip_source;

namespace tessary {

// The source of the file's bytes, or null with libzip's error set on the archive. When opening or
// reading the file fails, the system's text is left in `io_error` (shared by every source of one
// archive), so that a failed close can name it.
zip_source* zip_file_source(zip* archive, std::filesystem::path path,
                            std::shared_ptr<std::string> io_error);

}  // namespace tessary
