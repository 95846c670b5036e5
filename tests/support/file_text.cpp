/*
 * Reads and writes whole files as raw bytes for tests; a write that fails is reported as a test
 * failure.
 */
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tessary {

std::string read_file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // For a missing file the stream is failed, so the range is empty.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing before the check also catches a failed final flush.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

}  // namespace tessary
