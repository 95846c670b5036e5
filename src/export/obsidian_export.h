#pragma once
// One item sent to Obsidian: by an "obsidian://new" link (mode "link") or as files in the vault
// folder (any other mode).
#include <string>
#include <string_view>

#include "common/result.h"
#include "library/item.h"

namespace tessary {

class LibraryStore;
namespace platform {
class Opener;
}

// "obsidian://new?vault=…&name=…&content=…", each part form-encoded: the vault name as given, the
// slug of the title, and the display title, the trimmed text and "来源：" with the url, joined by
// two line feeds.
std::string obsidian_link(std::string_view vault_name, const Item& item);

// Finds the item by id and copies it, the settings and the library folder under the library lock,
// then works without it. Link mode opens the link with the opener and answers "已发送到 Obsidian";
// files mode writes the note into `obsidianVaultDir` and answers the note's path. Failures:
// "找不到这条收藏", "请先在设置中填写 Obsidian 库名称", "请先在设置中选择 Obsidian 库文件夹", the
// opener's text, or the vault note's "无法写入 Obsidian 库：{cause}".
Result<std::string> export_to_obsidian(LibraryStore& store, platform::Opener& opener,
                                       std::string_view id);

}  // namespace tessary
