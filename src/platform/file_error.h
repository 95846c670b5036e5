#pragma once
// A failed file operation: the name it was on and the system's error number, from which both the
// settings' failure texts ("{path}: {reason}") and the library's (the reason alone) are made.
#include <expected>
#include <filesystem>
#include <string>

namespace tessary::platform {

struct FileError {
  std::filesystem::path path;
  int code = 0;  // an errno value

  // "{path}: {reason}", e.g. "/data/settings.json.tmp: No space left on device".
  std::string text() const;
  // The system's text for the code alone, e.g. "No space left on device".
  std::string reason() const;
};

template <class T>
using FileResult = std::expected<T, FileError>;

inline std::unexpected<FileError> file_failure(std::filesystem::path path, int code) {
  return std::unexpected(FileError{std::move(path), code});
}

}  // namespace tessary::platform
