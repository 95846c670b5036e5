// Sending one item to Obsidian: the link, the choice of mode and the messages.
#include "export/obsidian_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/library_store.h"
#include "platform/opener.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Records each URL it opens. When refusal is set, open_url fails with that text and records
// nothing. reveal always succeeds.
struct RecordingOpener : platform::Opener {
  std::vector<std::string> urls;
  std::optional<std::string> refusal;
  Result<void> open_url(const std::string& url) override {
    if (refusal) return fail(*refusal);
    urls.push_back(url);
    return {};
  }
  Result<void> reveal(const std::string&) override { return {}; }
};

// Each test gets its own folder and one opener, which every case in that test shares.
struct ObsidianExport : ::testing::Test {
  TempDir temp{"tessary-obsidian-export"};
  RecordingOpener opener;

  static Item item(std::string title, std::string text, std::string url) {
    Item item;
    item.id = "i1";
    item.title = std::move(title);
    item.text = std::move(text);
    item.url = std::move(url);
    item.sourceName = "X";
    item.createdAt = *parse_rfc3339("2025-03-04T05:06:07Z");
    item.status = ItemStatus::Ready;
    return item;
  }

  // The store holds only the one item, with its library folder inside the test's temporary folder.
  std::unique_ptr<LibraryStore> store(Item one, Settings settings) {
    LibraryData data;
    data.library_dir = temp / "Library";
    data.items = {std::move(one)};
    data.settings = std::move(settings);
    return std::make_unique<LibraryStore>(std::move(data));
  }

  static Settings link_settings(std::string vault) {
    Settings settings;
    settings.obsidianMode = "link";
    settings.obsidianVaultName = std::move(vault);
    return settings;
  }
};

// The vault name is trimmed and spaces become "+". The name is the slug of the title. The content
// is the title, a blank line, the trimmed text, a blank line, then a source label and the URL, all
// percent-encoded. Blank text therefore gives four encoded newlines in a row.
TEST_F(ObsidianExport, LinkIsFormEncodedByteForByte) {
  struct Case {
    std::string vault;
    Item item;
    std::string link;
  };
  const Case cases[] = {
      {" My Vault\t", item("Hello World", "  ", "https://e.com/a?b=1"),
       "obsidian://new?vault=My+Vault&name=Hello-World&content=Hello+World%0A%0A%0A%0A"
       "%E6%9D%A5%E6%BA%90%EF%BC%9Ahttps%3A%2F%2Fe.com%2Fa%3Fb%3D1"},
      // A text item: the content ends in 来源：.
      {"V", item("Title", "\nBody text\n", ""),
       "obsidian://new?vault=V&name=Title&content=Title%0A%0ABody+text%0A%0A"
       "%E6%9D%A5%E6%BA%90%EF%BC%9A"},
      // A blank title: the name is "item" and the content begins with the untitled name.
      {"V", item("   ", "", ""),
       "obsidian://new?vault=V&name=item&content=%E6%9C%AA%E5%91%BD%E5%90%8D%E6%94%B6%E8%97%8F"
       "%0A%0A%0A%0A%E6%9D%A5%E6%BA%90%EF%BC%9A"},
  };
  for (const auto& c : cases) {
    // Cleared for each case so that urls[0] is this case's link.
    opener.urls.clear();
    auto library_store = store(c.item, link_settings(c.vault));
    auto reply = export_to_obsidian(*library_store, opener, "i1");
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, "已发送到 Obsidian");
    ASSERT_EQ(opener.urls.size(), 1u);
    EXPECT_EQ(opener.urls[0], c.link);
  }
}

// Ids match exactly, so "I1" is not found. A vault name of only spaces and U+3000 fails before
// anything is opened. The opener's refusal text is passed through unchanged. "Link" falls back to
// files mode, which needs a vault folder.
TEST_F(ObsidianExport, Failures) {
  Settings files_without_vault;
  files_without_vault.obsidianMode = "Link";  // not exactly "link": files mode
  struct Case {
    std::string id;
    Settings settings;
    std::optional<std::string> refusal;
    std::string message;
  };
  const Case cases[] = {
      {"I1", link_settings("V"), std::nullopt, "找不到这条收藏"},
      {"i1", link_settings(" \u3000 "), std::nullopt, "请先在设置中填写 Obsidian 库名称"},
      {"i1", link_settings("V"), "No application is registered as handling this file",
       "No application is registered as handling this file"},
      {"i1", files_without_vault, std::nullopt, "请先在设置中选择 Obsidian 库文件夹"},
  };
  for (const auto& c : cases) {
    opener.refusal = c.refusal;
    auto library_store = store(item("T", "", ""), c.settings);
    auto reply = export_to_obsidian(*library_store, opener, c.id);
    ASSERT_FALSE(reply) << c.message;
    EXPECT_EQ(reply.error(), c.message);
  }
  // No case got as far as a recorded open.
  EXPECT_TRUE(opener.urls.empty());
}

// Any mode other than exactly "link" writes the note to <vault folder>/Tessary/<stem>.md and
// replies with that path. The vault name is ignored and the opener is not used.
TEST_F(ObsidianExport, FilesModeWritesIntoANewVault) {
  for (const std::string mode : {"", "files", "Link"}) {
    Settings settings;
    settings.obsidianMode = mode;
    settings.obsidianVaultName = "ignored";
    settings.obsidianVaultDir = (temp / ("vault-" + mode)).string();
    auto library_store = store(item("Hello", "Body", "https://e.com/"), settings);
    auto reply = export_to_obsidian(*library_store, opener, "i1");
    ASSERT_TRUE(reply) << reply.error();
    const fs::path note = temp / ("vault-" + mode) / "Tessary" / "20250304-Hello.md";
    EXPECT_EQ(*reply, note.string());
    EXPECT_TRUE(read_file_text(note).ends_with("# Hello\n\nBody\n"));
  }
  EXPECT_TRUE(opener.urls.empty());
}

}  // namespace
}  // namespace tessary
