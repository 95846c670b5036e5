#pragma once
// Reading ZIP archives on libzip: the entries in central-directory order, each with its name,
// declared size and Unix mode, and their content with the CRC-32 checked. Used by the Markdown
// import, and by anything else that unpacks an archive the user picked.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

struct ZipEntryInfo {
  std::string name;                        // as stored, decoded to UTF-8 where the archive says how
  std::uint64_t declared_size = 0;         // uncompressed size from the central directory
  std::optional<std::uint32_t> unix_mode;  // when the entry was made on a Unix system
  bool is_symlink() const;
};

class ZipReader {
 public:
  // The file is opened first: a failure reads "无法打开文件：{cause}"; a file libzip cannot read
  // as an archive gives "不是有效的 zip 压缩包".
  static Result<ZipReader> open(const std::filesystem::path& path);

  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  std::uint64_t entry_count() const;
  // The archive file's own size in bytes, as it was when opened.
  std::uint64_t file_size() const;

  // The entry's name, declared size and mode; libzip's text on failure.
  Result<ZipEntryInfo> entry(std::uint64_t index) const;

  // Opens the entry and checks that it can be read: an encrypted entry or an unsupported
  // compression method fails with libzip's text.
  Result<void> check_openable(std::uint64_t index) const;

  // Reads the whole entry, decompressed, handing it to `sink` piece by piece (`sink` returns false
  // to stop, which fails with "已取消"). The CRC-32 is checked at the end. Exactly `declared_size`
  // bytes must come out: more (a bomb that inflates past what it declares) or fewer fail as an
  // inconsistent archive, and no byte past the declared size is ever produced.
  Result<void> read(std::uint64_t index, std::uint64_t declared_size,
                    const std::function<bool(std::string_view)>& sink) const;
  // The same into one string.
  Result<std::string> read_all(std::uint64_t index, std::uint64_t declared_size) const;

 private:
  struct Archive;
  explicit ZipReader(std::unique_ptr<Archive> archive);
  std::unique_ptr<Archive> archive_;
};

}  // namespace tessary
