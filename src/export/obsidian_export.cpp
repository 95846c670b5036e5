#include "export/obsidian_export.h"

#include <optional>

#include "common/unicode_text.h"
#include "export/note_text.h"
#include "export/obsidian_note.h"
#include "export/slugify.h"
#include "library/library_store.h"
#include "platform/opener.h"
#include "url/form_encoding.h"

namespace tessary {
namespace {

// Owns its values, so nothing points into the library once the lock is released.
struct Copies {
  Item item;
  Settings settings;
  std::filesystem::path library_dir;
};

std::optional<Copies> copy_item(LibraryStore& store, std::string_view id) {
  auto library = store.lock();
  for (const Item& item : library->items) {
    if (item.id == id) return Copies{item, library->settings, library->library_dir};
  }
  return std::nullopt;
}

}  // namespace

std::string obsidian_link(std::string_view vault_name, const Item& item) {
  std::string content = display_title(item.title);
  content += "\n\n";
  // A blank text still leaves both pairs of line feeds around it.
  content += trim_unicode(item.text);
  content += "\n\n来源：";
  content += item.url;
  std::string link = "obsidian://new?vault=";
  link += form_urlencode(vault_name);
  link += "&name=";
  // The note's name is the slug of the raw title, while its content starts with the display title.
  link += form_urlencode(slugify(item.title));
  link += "&content=";
  link += form_urlencode(content);
  return link;
}

Result<std::string> export_to_obsidian(LibraryStore& store, platform::Opener& opener,
                                       std::string_view id) {
  std::optional<Copies> copies = copy_item(store, id);
  if (!copies) return fail("找不到这条收藏");
  const Settings& settings = copies->settings;
  // Only the exact text "link" selects link mode.
  if (settings.obsidianMode == "link") {
    const std::string_view vault = trim_unicode(settings.obsidianVaultName);
    if (vault.empty()) return fail("请先在设置中填写 Obsidian 库名称");
    // The link goes to the handler as one argument, never through a shell.
    auto opened = opener.open_url(obsidian_link(vault, copies->item));
    if (!opened) return fail(std::move(opened.error()));
    return std::string("已发送到 Obsidian");
  }
  if (settings.obsidianVaultDir.empty()) return fail("请先在设置中选择 Obsidian 库文件夹");
  auto note = write_obsidian_note(copies->item, copies->library_dir, settings.obsidianVaultDir);
  if (!note) return fail(std::move(note.error()));
  // The note's path is returned as valid UTF-8 text.
  return to_valid_utf8(note->string());
}

}  // namespace tessary
