/*
 * Writes one item into an Obsidian vault. Each non-video asset is copied under attachments/<stem>/
 * with a running two-digit number, and each copy that succeeds becomes an embed line. The lines go
 * to render_markdown_note, and the note is written atomically beside the attachments folder. One
 * stem from obsidian_note_stem names both the note and its attachments folder, so the embeds
 * resolve relative to the note.
 */
#include "export/obsidian_note.h"

#include <fmt/format.h>

#include <chrono>
#include <system_error>
#include <vector>

#include "export/note_markdown.h"
#include "export/note_text.h"
#include "export/slugify.h"
#include "platform/atomic_file.h"

namespace tessary {
namespace {

constexpr std::string_view kVaultWriteFailed = "无法写入 Obsidian 库";

std::string utc_date_digits(Timestamp t) {
  // Flooring to days counts from the clock's epoch, so the digits are the UTC day: an instant late
  // in a UTC day still gives that day, whatever the local zone.
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(t)};
  return fmt::format("{:04}{:02}{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

}  // namespace

std::string obsidian_note_stem(const Item& item) {
  return utc_date_digits(item.createdAt) + "-" + slugify(item.title);
}

Result<std::filesystem::path> write_obsidian_note(const Item& item,
                                                  const std::filesystem::path& library_dir,
                                                  const std::filesystem::path& vault_dir) {
  const std::filesystem::path note_dir = vault_dir / "Tessary";
  const std::string stem = obsidian_note_stem(item);
  const std::filesystem::path attachments = note_dir / "attachments" / stem;

  std::vector<std::string> lines;
  unsigned number = 0;
  for (const Asset& asset : item.assets) {
    if (asset.kind == AssetKind::Video) continue;
    ++number;
    // The number counts only non-video assets and rises before the copy. A picture, a video and a
    // picture give 01 and 02, and a failed copy leaves a gap.
    const std::string name = fmt::format("{:02}.{}", number, image_extension(asset.file));
    std::error_code error;
    // The folder is made only when there is a picture to copy, so an item without pictures leaves
    // no empty attachments folder.
    std::filesystem::create_directories(attachments, error);
    if (error) return fail(with_cause(kVaultWriteFailed, error.message()));
    std::filesystem::copy_file(library_dir / asset.file, attachments / name,
                               std::filesystem::copy_options::overwrite_existing, error);
    // A failed copy is passed over without an error; the note just lacks that embed.
    if (!error) lines.push_back(fmt::format("![[attachments/{}/{}]]", stem, name));
  }

  std::error_code error;
  std::filesystem::create_directories(note_dir, error);
  if (error) return fail(with_cause(kVaultWriteFailed, error.message()));
  const std::filesystem::path note = note_dir / (stem + ".md");
  auto written = platform::write_file_atomically(note, render_markdown_note(item, lines));
  if (!written) return fail(with_cause(kVaultWriteFailed, written.error().reason()));
  return note;
}

}  // namespace tessary
