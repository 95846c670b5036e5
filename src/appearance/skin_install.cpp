#include "appearance/skin_install.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "appearance/skin_folder.h"
#include "common/zip_reader.h"
#include "platform/file_system.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUnreadable = "皮肤包内容无法读取。";
constexpr std::string_view kUnwritable = "无法写出皮肤文件。";
constexpr std::string_view kTooLarge = "皮肤必需文件过大。";

// True when the entry inflates past its limit; nothing is kept, and at most limit + 1 bytes are
// inflated.
bool inflates_past(const ZipReader& archive, const SkinPackEntry& entry) {
  std::uint64_t seen = 0;
  auto read = archive.read(entry.index, entry.limit, [&](std::string_view piece) {
    seen += piece.size();
    return true;
  });
  return !read && seen == entry.limit;
}

// The entry's bytes, never more than its declared size (which screening bounded by the limit): the
// reader stops one byte past it, so an entry that inflates without end never fills memory.
Result<std::string> read_entry(const ZipReader& archive, const SkinPackEntry& entry) {
  auto info = archive.entry(entry.index);
  if (!info) return fail(std::string(kUnreadable));
  if (info->declared_size > entry.limit) return fail(std::string(kTooLarge));
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info->declared_size));
  auto read = archive.read(entry.index, info->declared_size, [&](std::string_view piece) {
    bytes.append(piece);
    return true;
  });
  if (!read) {
    return fail(std::string(inflates_past(archive, entry) ? kTooLarge : kUnreadable));
  }
  return bytes;
}

Result<void> write_new_file(const fs::path& path, std::string_view bytes) {
  if (!platform::write_new_file(platform::file_system(), path, bytes)) {
    return fail(std::string(kUnwritable));
  }
  return {};
}

}  // namespace

std::set<std::string> check_distinct_skin_files(const std::vector<SkinPackEntry>& entries) {
  std::set<std::string> names;
  for (const SkinPackEntry& entry : entries) names.insert(entry.file_name);
  return names;
}

Result<void> skin_dir_error(const std::error_code& creation) {
  if (!creation) return {};
  return fail(with_cause("无法创建皮肤目录", creation.message()));
}

Result<SkinInfo> install_skin_files(const std::vector<SkinPackEntry>& entries,
                                    const ZipReader& archive, const fs::path& work,
                                    std::string_view language, const fs::path& skins) {
  for (const SkinPackEntry& entry : entries) {
    auto bytes = read_entry(archive, entry);
    if (!bytes) return fail(bytes.error());
    if (auto written = write_new_file(work / entry.file_name, *bytes); !written) {
      return fail(written.error());
    }
  }
  auto checked = read_skin_folder(work, std::nullopt, language);
  if (!checked) return fail(checked.error());
  const std::string& id = checked->id;
  const fs::path target = skins / id;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target, ec))) {
    return fail("ID 为“" + id + "”的皮肤已经安装，请先删除再导入替代版本。");
  }
  fs::rename(work, target, ec);
  if (ec) return fail(with_cause("无法安装皮肤", ec.message()));
  return read_skin_folder(target, id, language);
}

}  // namespace tessary
