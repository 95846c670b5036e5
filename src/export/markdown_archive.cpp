#include "export/markdown_archive.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "common/zip_writer.h"
#include "export/note_markdown.h"
#include "export/note_text.h"
#include "export/slugify.h"
#include "library/library_store.h"

namespace tessary {
namespace {

// manifest.json is a generic value: its members are written in byte order of their names.
using SortedJson = nlohmann::json;

struct Copies {
  std::vector<Item> items;
  std::filesystem::path library_dir;
  std::uint64_t left_out = 0;  // chosen but not ready
};

Copies copy_exportable(LibraryStore& store, bool favorites_only) {
  Copies copies;
  {
    auto library = store.lock();
    std::size_t position = 0;
    while (auto item = next_exportable_item(library->items, position, favorites_only)) {
      copies.items.push_back(std::move(*item));
    }
    for (const Item& item : library->items) {
      if (item.status != ItemStatus::Ready && (!favorites_only || item.favorite)) ++copies.left_out;
    }
    copies.library_dir = library->library_dir;
  }
  std::stable_sort(copies.items.begin(), copies.items.end(),
                   [](const Item& a, const Item& b) { return a.createdAt < b.createdAt; });
  return copies;
}

// Creates or empties the destination, so that a path that cannot be written fails before any work.
Result<void> create_destination(const std::filesystem::path& dest) {
  const int fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(with_cause("无法创建文件", std::strerror(errno)));
  ::close(fd);
  return {};
}

// Whether the picture can be read now: a regular file that opens (never waiting on a pipe).
bool readable_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular;
}

std::string catalog_date(Timestamp t, bool with_time) {
  using namespace std::chrono;
  const auto minutes = floor<std::chrono::minutes>(t);
  const auto day = floor<days>(minutes);
  const year_month_day date{day};
  std::string text =
      fmt::format("{:04}/{:02}/{:02}", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  if (with_time) {
    const hh_mm_ss<std::chrono::minutes> time{minutes - day};
    text += fmt::format(" {:02}:{:02}", time.hours().count(), time.minutes().count());
  }
  return text;
}

std::string catalog_title(std::string_view title) {
  std::string out = display_title(title);
  std::replace(out.begin(), out.end(), '[', '(');
  std::replace(out.begin(), out.end(), ']', ')');
  return out;
}

std::string json_text(const SortedJson& value) {
  return value.dump(2, ' ', false, SortedJson::error_handler_t::replace);
}

}  // namespace

Json ExportSummary::to_json() const {
  Json reply = Json::object();
  reply["itemCount"] = itemCount;
  reply["imageCount"] = imageCount;
  reply["skippedAssetCount"] = skippedAssetCount;
  reply["leftOutCount"] = leftOutCount;
  return reply;
}

std::optional<Item> next_exportable_item(std::span<const Item> items, std::size_t& position,
                                         bool favorites_only) {
  while (position < items.size()) {
    const Item& item = items[position++];
    if (item.status == ItemStatus::Ready && (!favorites_only || item.favorite)) return item;
  }
  return std::nullopt;
}

namespace {

// The pictures found unreadable while an archive was written; they are skipped in the next try.
using SkippedFiles = std::set<std::filesystem::path>;

// One try at the whole archive: steps 5 to 10 of the export. A picture that vanishes between its
// check and the close (libzip reads files only then) fails the close and is named in `vanished`.
Result<ExportSummary> write_archive(const std::filesystem::path& dest, const Copies& copies,
                                    const SkippedFiles& skipped, std::string_view version,
                                    const std::function<void()>& before_close,
                                    std::optional<std::filesystem::path>& vanished) {
  auto zip = ZipWriter::create(dest);
  if (!zip) return fail(std::move(zip.error()));

  ExportSummary summary{.leftOutCount = copies.left_out};
  std::string catalog_lines;
  SortedJson manifest_items = SortedJson::array();
  std::vector<std::string> image_lines;
  for (const Item& item : copies.items) {
    const std::string folder =
        fmt::format("items/{:04}-{}", summary.itemCount + 1, slugify(item.title));
    image_lines.clear();
    unsigned images = 0;
    for (const Asset& asset : item.assets) {
      if (asset.kind == AssetKind::Video) {
        ++summary.skippedAssetCount;
        continue;
      }
      const std::filesystem::path source = copies.library_dir / asset.file;
      if (skipped.contains(source) || !readable_file(source)) {
        ++summary.skippedAssetCount;
        continue;
      }
      ++images;
      const std::string name = fmt::format("images/{:03}.{}", images, image_extension(asset.file));
      auto added = zip->add_file(folder + "/" + name, source, ZipMethod::Stored);
      if (!added) return fail(std::move(added.error()));
      image_lines.push_back(fmt::format("![图 {}]({})", images, name));
      ++summary.imageCount;
    }
    auto note = zip->add_bytes(folder + "/index.md", render_markdown_note(item, image_lines),
                               ZipMethod::Deflated);
    if (!note) return fail(std::move(note.error()));
    ++summary.itemCount;

    catalog_lines += fmt::format("- [{}]({}/index.md) — {} · {}\n", catalog_title(item.title),
                                 folder, item.sourceName, catalog_date(item.createdAt, false));
    manifest_items.push_back(SortedJson{{"createdAt", format_rfc3339(item.createdAt)},
                                        {"folder", folder},
                                        {"id", lower_case_text(item.id)},
                                        {"images", images},
                                        {"source", item.url},
                                        {"title", display_title(item.title)},
                                        {"videos", 0}});
  }

  const Timestamp exported_at = now_utc();
  SortedJson manifest = SortedJson::object();
  manifest["app"] = "Tessary";
  manifest["appVersion"] = std::string(version);
  manifest["exportedAt"] = format_rfc3339(exported_at);
  manifest["format"] = 1;
  manifest["itemCount"] = summary.itemCount;
  manifest["items"] = std::move(manifest_items);
  auto manifest_entry = zip->add_bytes("manifest.json", json_text(manifest), ZipMethod::Deflated);
  if (!manifest_entry) return fail(std::move(manifest_entry.error()));

  const std::string catalog = fmt::format(
      "---\ntessary_catalog: 1\n---\n# Tessary 收藏导出\n\n导出时间：{} · 共 {} 条\n\n{}",
      catalog_date(exported_at, true), summary.itemCount, catalog_lines);
  auto catalog_entry = zip->add_bytes("index.md", catalog, ZipMethod::Deflated);
  if (!catalog_entry) return fail(std::move(catalog_entry.error()));

  if (before_close) before_close();
  auto closed = zip->close();
  if (!closed) {
    if (zip->unreadable_file()) vanished = zip->unreadable_file()->path;
    return fail(std::move(closed.error()));
  }
  return summary;
}

}  // namespace

Result<ExportSummary> write_markdown_archive(const std::filesystem::path& dest, bool favorites_only,
                                             std::string_view version, LibraryStore& store,
                                             const std::function<void()>& before_close) {
  const Copies copies = copy_exportable(store, favorites_only);
  if (copies.items.empty()) {
    return fail(favorites_only ? "还没有星标收藏" : "还没有可导出的收藏");
  }
  if (auto created = create_destination(dest); !created) return fail(std::move(created.error()));

  // A picture moved or deleted while the archive is written (a sync commit, a new archive of its
  // item) is skipped and counted like one missing from the start: the archive is written again
  // without it. One replaced by a new file of another size in the meantime is tried once more.
  // Each path fails at most twice, so the tries end.
  SkippedFiles failed_once;
  SkippedFiles skipped;
  for (;;) {
    std::optional<std::filesystem::path> vanished;
    auto written = write_archive(dest, copies, skipped, version, before_close, vanished);
    if (written || !vanished) return written;
    const bool first = failed_once.insert(*vanished).second;
    if (first && readable_file(*vanished)) continue;
    if (!skipped.insert(*vanished).second) return written;
  }
}

}  // namespace tessary
