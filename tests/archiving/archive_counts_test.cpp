// The archive task's like and comment counts from the social-data API.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "app/app_state.h"
#include "app/runtime.h"
#include "app/secrets.h"
#include "archiving/archive_task.h"
#include "archiving/site_rules_files.h"
#include "library/item_commands.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "library/new_item.h"
#include "platform/fake/fake_app.h"
#include "shell/setup_app.h"
#include "support/site_server.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

// Path of the counts request on the API host. detail_requests counts only this path, so other
// requests to the host don't change the tally.
constexpr std::string_view kDetailPath = "/api/v1/xiaohongshu/app_v2/get_image_note_detail";

struct ArchiveCounts : ::testing::Test {
  TempDir root{"tessary-archive-counts"};
  platform::FakeApp app;
  SiteServer server;
  std::shared_ptr<AppState> state;

  void SetUp() override {
    state = make_app_state(app, root / "rules.json", server.client(2s),
                           load_library(root / "Library"), merge_builtin_rules(std::nullopt));
    // One small page answers every note and post link, so each archive can reach ready whatever
    // the counts request does.
    const auto page = [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>note</title></head><body>text</body></html>",
                      "text/html");
    };
    server.get("/explore/.*", page);
    server.get("/post/.*", page);
    // The lock guard is a temporary, so the setting is written and the lock released within this
    // one statement.
    state->library_store->lock()->settings.downloadMedia = false;
  }
  // Drains the archive lane so no archive task outlives the fixture's state and server.
  void TearDown() override { state->archive_lane.wait_idle(); }

  // Archives a new item with the counts it had before, and gives it back.
  Item archive(const std::string& url) {
    Item item = new_item(url, "site");
    // Placeholder counts let each test see whether archiving replaced them, cleared them or left
    // them alone.
    item.likeCount = "old likes";
    item.commentCount = "old comments";
    // The id is copied before item is moved into the library below.
    const std::string id = item.id;
    (void)state->library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
      library.items.push_back(std::move(item));
      return items_change(ChangedItems::item(id), nullptr);
    });
    archive_item(app, state, id, url);
    auto library = state->library_store->lock();
    return *find_item(*library, id);
  }
  std::size_t detail_requests() {
    std::size_t n = 0;
    // Adds one for each request to the detail path; the bool converts to 0 or 1.
    for (const auto& r : server.requests_for("api.tikhub.io")) n += r.path == kDetailPath;
    return n;
  }
};

TEST_F(ArchiveCounts, TakesTheCountsOfXiaohongshuNotes) {
  state->library_store->lock()->settings.commentsEnabled = true;
  // Counts are fetched only with comments enabled and an API key stored; the next test removes
  // each condition in turn.
  ASSERT_TRUE(write_secret(app.credentials(), "tikhub-key", "k"));
  server.get(std::string(kDetailPath), [](const httplib::Request& req, httplib::Response& res) {
    // A share_text holding "nocounts" gets a reply with no interact_info.
    if (req.get_param_value("share_text").find("nocounts") != std::string::npos) {
      res.set_content(R"({"code":200,"data":{"data":{}}})", "application/json");
    } else {
      // liked_count arrives as a string and comment_count as a number; the item holds both as
      // text, so 87 becomes "87".
      res.set_content(R"({"code":200,"data":{"interact_info":{"liked_count":"1.2万",)"
                      R"("comment_count":87}}})",
                      "application/json");
    }
  });
  const Item item = archive("https://www.xiaohongshu.com/explore/1");
  EXPECT_EQ(item_status_text(item.status), "ready");
  EXPECT_EQ(item.likeCount, "1.2万");
  EXPECT_EQ(item.commentCount, "87");
  ASSERT_EQ(detail_requests(), 1u);
  // The note's link is sent URL-encoded as the share_text query parameter.
  EXPECT_EQ(
      server.requests_for("api.tikhub.io")[0].target,
      std::string(kDetailPath) + "?share_text=https%3A%2F%2Fwww.xiaohongshu.com%2Fexplore%2F1");

  // A successful reply without counts sets both to nullopt rather than keeping the old values.
  const Item without = archive("https://www.xiaohongshu.com/explore/nocounts");
  EXPECT_EQ(without.likeCount, std::nullopt);
  EXPECT_EQ(without.commentCount, std::nullopt);
}

TEST_F(ArchiveCounts, KeepsTheCountsWhenTheyAreNotFetched) {
  struct Case {
    bool enabled;
    bool key;
    const char* url;
    std::size_t requests;
  };
  // Counts stay as they were when comments are off, when no key is stored, when the host is not a
  // counts host, or when the API answers 401. Only the last of these sends a request.
  const Case cases[] = {
      {false, true, "https://www.xiaohongshu.com/explore/1", 0},
      {true, false, "https://www.xiaohongshu.com/explore/2", 0},
      {true, true, "https://x.com/post/3", 0},
      {true, true, "https://www.xiaohongshu.com/explore/4", 1},  // the API fails
  };
  // Every counts request gets 401, so the one case that reaches the API fails there.
  server.get(std::string(kDetailPath), [](const httplib::Request&, httplib::Response& res) {
    res.status = 401;
    res.set_content(R"({"message":"bad key"})", "application/json");
  });
  for (const auto& c : cases) {
    state->library_store->lock()->settings.commentsEnabled = c.enabled;
    (void)write_secret(app.credentials(), "tikhub-key",
                       c.key ? std::optional<std::string>("k") : std::nullopt);
    // The server's log runs across the whole test, so requests are counted from a snapshot taken
    // for each case.
    const std::size_t before = detail_requests();
    const Item item = archive(c.url);
    EXPECT_EQ(item_status_text(item.status), "ready") << c.url;
    EXPECT_EQ(item.likeCount, "old likes") << c.url;
    EXPECT_EQ(item.commentCount, "old comments") << c.url;
    EXPECT_EQ(detail_requests() - before, c.requests) << c.url;
  }
}

}  // namespace
}  // namespace tessary
