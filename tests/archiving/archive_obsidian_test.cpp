// The archive task's note in the Obsidian vault after an item is archived.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>

#include "app/app_state.h"
#include "archiving/archive_task.h"
#include "archiving/site_rules_files.h"
#include "export/note_text.h"
#include "export/obsidian_note.h"
#include "library/item_commands.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "library/new_item.h"
#include "platform/fake/fake_app.h"
#include "shell/setup_app.h"
#include "support/file_text.h"
#include "support/site_server.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets a fresh temporary root, a fake app and a local server that serves one titled page
// at /post.
struct ArchiveObsidian : ::testing::Test {
  TempDir root{"tessary-archive-obsidian"};
  platform::FakeApp app;
  SiteServer server;
  std::shared_ptr<AppState> state;

  void SetUp() override {
    state = make_app_state(app, root / "rules.json", server.client(3s),
                           load_library(root / "Library"), merge_builtin_rules(std::nullopt));
    server.get("/post", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>Sea view</title></head></html>", "text/html");
    });
  }
  void TearDown() override { state->archive_lane.wait_idle(); }

  // Archives a new item for the page with the settings given; gives the item afterwards.
  Item archive(const std::function<void(Settings&)>& edit) {
    // Settings are edited under the store's lock before the item is added, so the archive that
    // follows reads them.
    edit(state->library_store->lock()->settings);
    Item item = new_item("https://example.com/post", "site");
    const std::string id = item.id;
    (void)state->library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
      library.items.push_back(std::move(item));
      return items_change(ChangedItems::item(id), nullptr);
    });
    archive_item(app, state, id, "https://example.com/post");
    auto library = state->library_store->lock();
    return *find_item(*library, id);
  }

  // Collects each notice event's payload as a string, in the order the fake app recorded them.
  std::vector<std::string> notices() const {
    std::vector<std::string> out;
    for (const auto& event : app.events_named("notice"))
      out.push_back(event.payload.get<std::string>());
    return out;
  }
};

TEST_F(ArchiveObsidian, WrittenOnlyWhenAutoImportInFilesModeWithAVault) {
  const fs::path vault = root / "Vault";
  struct Case {
    bool auto_import;
    std::string mode;
    std::string vault_dir;
  };
  // Each case breaks one condition: import off, mode "link", mode "Files" (so the mode is compared
  // with case), or an empty vault path.
  const Case skipped[] = {
      {false, "files", vault.string()},
      {true, "link", vault.string()},
      {true, "Files", vault.string()},
      {true, "files", ""},
  };
  for (const auto& c : skipped) {
    Item item = archive([&](Settings& s) {
      s.obsidianAutoImport = c.auto_import;
      s.obsidianMode = c.mode;
      s.obsidianVaultDir = c.vault_dir;
    });
    ASSERT_EQ(item.status, ItemStatus::Ready);
    // The vault folder itself never appears, so nothing at all was written for that case.
    EXPECT_FALSE(fs::exists(vault)) << c.mode;
  }
  Item item = archive([&](Settings& s) {
    s.obsidianAutoImport = true;
    s.obsidianMode = "files";
    s.obsidianVaultDir = vault.string();
  });
  ASSERT_EQ(item.status, ItemStatus::Ready);
  // The note goes in a Tessary folder inside the vault, named by obsidian_note_stem plus .md.
  const std::string note = read_file_text(vault / "Tessary" / (obsidian_note_stem(item) + ".md"));
  // The note ends with the item's display title as a level-one heading.
  EXPECT_TRUE(note.ends_with("# " + display_title(item.title) + "\n")) << note;
  EXPECT_TRUE(notices().empty());
}

TEST_F(ArchiveObsidian, AFailureIsANoticeAndTheItemStaysReady) {
  // A plain file where the vault should be makes the write fail.
  write_file_text(root / "plain-file", "x");
  // obsidianMode is left at its default; the write is still attempted, as the notice shows, so the
  // default acts as files mode.
  Item item = archive([&](Settings& s) {
    s.obsidianAutoImport = true;
    s.obsidianVaultDir = (root / "plain-file").string();
  });
  EXPECT_EQ(item.status, ItemStatus::Ready);
  // The failure becomes exactly one notice carrying the system's error text.
  EXPECT_EQ(notices(), std::vector<std::string>{"无法写入 Obsidian 库：Not a directory"});
}

}  // namespace
}  // namespace tessary
