/*
 * Drives the library commands through the app's dispatcher on a real library folder, and checks
 * replies, the files left on disk, and the "library-changed" events the fake app receives. Each
 * start writes items.json, and optionally collections.json, loads the folder and builds a new app
 * state. Every state is kept, so that the site can finish its archive tasks in teardown. The tests
 * cover list order, patches, deletion kept inside media folders, retries, tags and folders, and
 * storage figures. They also check that a failed or interrupted save leaves both file and memory
 * as they were.
 */
#include <gtest/gtest.h>
#include <set>
#include <vector>

#include "app/app_state.h"
#include "app/runtime.h"
#include "archiving/rules.h"
#include "common/raw_json.h"
#include "library/item_json.h"
#include "library/item_reader.h"
#include "library/library_data.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "library/new_item.h"
#include "platform/fake/fake_app.h"
#include "platform/fake/faulty_file_system.h"
#include "shell/setup_app.h"
#include "support/command_harness.h"
#include "support/file_text.h"
#include "support/held_site.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// new_item fills the item from the url with source "X"; id, status and creation time are then
// replaced. created is dereferenced unchecked, so it must parse as RFC 3339.
Item make_item(std::string id, std::string url, std::string created,
               ItemStatus status = ItemStatus::Ready) {
  Item i = new_item(url, "X");
  i.id = std::move(id);
  i.status = status;
  i.createdAt = *parse_rfc3339(created);
  return i;
}

// A library on real files in a temporary folder, commands called through the dispatcher.
struct LibraryCommands : ::testing::Test {
  TempDir root{"tessary-commands"};
  fs::path dir = root / "Library";
  platform::FakeApp app;
  Runtime runtime{2};
  HeldSite site;
  std::shared_ptr<AppState> state;
  // Every state a test started: a test that starts again leaves archive tasks of the earlier state
  // held by the site, and those must end before the app they report to goes.
  std::vector<std::shared_ptr<AppState>> states;

  // The pictures folder lies under the temporary root, so library_info reports a path inside it.
  void SetUp() override { app.pictures = root / "Pictures"; }
  void TearDown() override {
    for (auto& started : states) site.finish(*started);
  }

  // A test may start more than once: each call rewrites items.json and replaces state.
  // collections.json is written only when text is given; otherwise the loaded library gets
  // whatever load_library makes of its absence.
  void start(const std::vector<Item>& items, std::string_view collections = "") {
    fs::create_directories(dir);
    write_file_text(dir / "items.json", items_pretty_text(items));
    if (!collections.empty()) write_file_text(dir / "collections.json", collections);
    state = make_app_state(app, root / "rules.json", site.client(), load_library(dir), Rules{});
    states.push_back(state);
  }

  // An empty optional means the dispatcher gave no reply, which fails the test. A success is
  // turned into reply text and parsed back, so tests see what pages would receive; a failure is
  // passed on unchanged.
  Result<Json> call(std::string name, Json args = Json::object()) {
    auto got =
        call_command(CommandContext{app, state, runtime, "main"}, std::move(name), std::move(args));
    EXPECT_TRUE(got.has_value());
    if (!got) return fail("no reply");
    if (*got) return Json::parse(json_reply_text(**got));
    return *got;
  }

  std::string file(const std::string& name) { return read_file_text(dir / name); }
  // value() throws if items.json no longer reads, which ends the test at that point.
  std::vector<Item> items_on_disk() { return read_items_text(file("items.json")).value(); }
  std::size_t changes() { return app.events_named("library-changed").size(); }
  // What the last "library-changed" said.
  std::string last_change() {
    const auto events = app.events_named("library-changed");
    return events.empty() ? "none" : events.back().payload.dump();
  }
  // The file holds size bytes of 'x', so byte counts in library_info can be predicted exactly.
  void media_file(const std::string& relative, std::size_t size) {
    fs::create_directories((dir / relative).parent_path());
    write_file_text(dir / relative, std::string(size, 'x'));
  }
};

TEST_F(LibraryCommands, ListIsNewestFirstAndStableWithLibraryDir) {
  // same1 and same2 share a creation time and must keep their file order; the +08:00 item is still
  // the newest once it is moved to UTC.
  start({make_item("old", "u1", "2024-01-01T00:00:00Z"),
         make_item("same1", "u2", "2024-03-01T00:00:00Z"),
         make_item("new", "u3", "2024-05-01T00:00:00.5+08:00"),
         make_item("same2", "u4", "2024-03-01T00:00:00Z")});
  auto reply = call("list_items");
  ASSERT_TRUE(reply) << reply.error();
  std::vector<std::string> ids;
  for (const Json& item : *reply) {
    ids.push_back(item["id"]);
    EXPECT_EQ(item.back(), dir.string());
    EXPECT_EQ(std::prev(item.end()).key(), "libraryDir");
    // Each listed item has 16 keys, with libraryDir, the library folder, added as the last one.
    EXPECT_EQ(item.size(), 16u);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"new", "same1", "same2", "old"}));
  // The offset is taken off, so the reply is eight hours earlier in UTC and written with three
  // fraction digits.
  EXPECT_EQ((*reply)[0]["createdAt"], "2024-04-30T16:00:00.500Z");
  EXPECT_EQ(changes(), 0u);
}

// `get_items` gives the items of the ids asked for, each as `list_items` gives it and in its order;
// ids no item has are left out.
TEST_F(LibraryCommands, GetItemsIsTheListOfTheIdsAskedFor) {
  // A title with a line break and quotes and non-ASCII fields check that get_items escapes text
  // exactly as list_items does.
  Item chinese = make_item("same2", "u4", "2024-03-01T00:00:00Z");
  chinese.title = "周末去杭州\n\"西湖\"";
  chinese.text = "早上七点出发，路上人不多。";
  chinese.tags = {"旅行"};
  chinese.author = "小红";
  start({make_item("old", "u1", "2024-01-01T00:00:00Z"),
         make_item("same1", "u2", "2024-03-01T00:00:00Z"),
         make_item("new", "u3", "2024-05-01T00:00:00.5+08:00"), chinese});
  auto listed = call("list_items");
  ASSERT_TRUE(listed) << listed.error();
  // Builds the expected reply: the list_items entries whose ids were asked for, in list order
  // rather than asked order.
  const auto listed_of = [&](const std::vector<std::string>& ids) {
    Json out = Json::array();
    for (const Json& item : *listed) {
      if (std::find(ids.begin(), ids.end(), item["id"]) != ids.end()) out.push_back(item);
    }
    return out;
  };
  struct Case {
    std::vector<std::string> asked;
    std::vector<std::string> given;  // in the reply's order
  };
  // Unknown ids are dropped, asked order gives way to list order, a repeated id is given once, and
  // empty asks give an empty array.
  const Case cases[] = {
      {{"old", "gone", "same2", "new", "same1"}, {"new", "same1", "same2", "old"}},
      {{"same2", "same1"}, {"same1", "same2"}},
      {{"same2", "same2"}, {"same2"}},
      {{"gone"}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Json(c.asked).dump());
    auto got = call("get_items", {{"ids", c.asked}});
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, listed_of(c.given));
    std::vector<std::string> order;
    for (const Json& item : *got) order.push_back(item["id"]);
    EXPECT_EQ(order, c.given);
  }
  // ids must be a sequence of strings; the messages are the dispatcher's own argument-decoding
  // errors.
  EXPECT_EQ(call("get_items", {{"ids", "new"}}).error(),
            "invalid args `ids` for command `get_items`: invalid type: string \"new\", expected a "
            "sequence");
  EXPECT_EQ(call("get_items", {{"ids", {"new", 1}}}).error(),
            "invalid args `ids` for command `get_items`: invalid type: integer `1`, expected a "
            "string");
  // Reading commands send no change event.
  EXPECT_EQ(changes(), 0u);
}

// What each kind of change tells the pages in "library-changed".
TEST_F(LibraryCommands, EachChangeSaysWhatItChanged) {
  // One day old counts as a recent failure, so f is taken by retry_failures.
  const std::string recent = format_rfc3339_utc(now_utc() - std::chrono::hours(24));
  struct Case {
    const char* command;
    Json args;
    const char* payload;
  };
  // all is true only for clearing. ids names changed items and removed names deleted ones, even an
  // id no item has. Creating a tag or folder names no item but still sends an event, even for a
  // tag already found on an item.
  const Case cases[] = {
      {"update_item",
       {{"id", "b"}, {"patch", {{"title", "新标题"}}}},
       R"({"all":false,"ids":["b"],"removed":[]})"},
      {"update_item",
       {{"id", "a"}, {"patch", {{"favorite", true}, {"tags", {"旅行"}}}}},
       R"({"all":false,"ids":["a"],"removed":[]})"},
      {"strip_item_hashtags", {{"id", "b"}}, R"({"all":false,"ids":["b"],"removed":[]})"},
      {"retry_item", {{"id", "f"}}, R"({"all":false,"ids":["f"],"removed":[]})"},
      {"retry_failures", Json::object(), R"({"all":false,"ids":["f"],"removed":[]})"},
      {"delete_item", {{"id", "b"}}, R"({"all":false,"ids":[],"removed":["b"]})"},
      {"delete_item", {{"id", "gone"}}, R"({"all":false,"ids":[],"removed":["gone"]})"},
      {"create_tag", {{"name", "新标签"}}, R"({"all":false,"ids":[],"removed":[]})"},
      {"create_tag", {{"name", "只在条目"}}, R"({"all":false,"ids":[],"removed":[]})"},
      {"create_folder", {{"name", "读书"}}, R"({"all":false,"ids":[],"removed":[]})"},
      {"clear_library", Json::object(), R"({"all":true,"ids":[],"removed":[]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    Item tagged = make_item("a", "u1", "2024-01-01T00:00:00Z");
    tagged.tags = {"只在条目"};
    Item text = make_item("b", "", "2024-02-01T00:00:00Z");
    text.text = "正文 #话题";
    // Each case starts afresh from the same three items, so no case depends on an earlier one.
    start({tagged, text, make_item("f", "https://x.com/f/status/1", recent, ItemStatus::Failed)});
    const std::size_t before = changes();
    ASSERT_TRUE(call(c.command, c.args));
    EXPECT_EQ(changes(), before + 1);
    EXPECT_EQ(last_change(), c.payload);
  }
  // A capture names the new item.
  start({});
  // The capture's reply is the new item's id, and that id is the only one named in the event.
  auto id = call("capture_shortcut", {{"text", "今天的笔记"}});
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(last_change(),
            Json({{"all", false}, {"ids", {*id}}, {"removed", Json::array()}}).dump());
}

TEST_F(LibraryCommands, UpdateAppliesThePatchInOrderAndSaves) {
  start({make_item("a", "u1", "2024-01-01T00:00:00Z")});
  // A collection of only spaces falls back to the default folder. Tags are trimmed and lose their
  // leading '#', so "###" is dropped while "# b" keeps the space after its '#'. Duplicates stay,
  // an empty title stays empty and unknown keys are ignored.
  auto r = call("update_item", {{"id", "a"},
                                {"patch",
                                 {{"collection", "   "},
                                  {"tags", {" #旅行 ", "###", "a", "a", "# b"}},
                                  {"title", ""},
                                  {"favorite", true},
                                  {"ignored", 1}}}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->is_null());
  Item saved = items_on_disk()[0];
  EXPECT_EQ(saved.collection, "收件箱");
  EXPECT_EQ(saved.tags, (std::vector<std::string>{"旅行", "a", "a", " b"}));
  EXPECT_EQ(saved.title, "");
  EXPECT_TRUE(saved.favorite);
  EXPECT_EQ(changes(), 1u);

  ASSERT_TRUE(
      call("update_item", {{"id", "a"}, {"patch", {" 读书 ", nullptr, false, nullptr, "正文"}}}));
  saved = items_on_disk()[0];
  EXPECT_EQ(saved.collection, "读书");
  EXPECT_EQ(saved.tags.size(), 4u);
  EXPECT_FALSE(saved.favorite);
  EXPECT_EQ(saved.text, "正文");
  // Even an empty patch saves and sends an event, which makes three in all.
  ASSERT_TRUE(call("update_item", {{"id", "a"}, {"patch", Json::object()}}));
  EXPECT_EQ(changes(), 3u);
}

TEST_F(LibraryCommands, UpdateRefusals) {
  start({make_item("a", "u1", "2024-01-01T00:00:00Z")});
  const std::string before = file("items.json");
  // Each refusal leaves items.json byte for byte as it was and sends no event.
  EXPECT_EQ(call("update_item", {{"id", "zz"}, {"patch", Json::object()}}).error(),
            "找不到这条收藏");
  EXPECT_EQ(call("update_item", {{"id", "a"}, {"patch", {1, 2}}}).error(),
            "invalid args `patch` for command `update_item`: invalid length 2, expected struct "
            "ItemPatch with 5 elements");
  EXPECT_EQ(call("update_item", {{"id", "a"}, {"patch", "x"}}).error(),
            "invalid args `patch` for command `update_item`: invalid type: string \"x\", expected "
            "struct ItemPatch");
  EXPECT_FALSE(call("update_item", {{"id", "a"}, {"patch", {{"favorite", "yes"}}}}));
  EXPECT_FALSE(call("update_item", {{"id", "a"}}));
  EXPECT_EQ(file("items.json"), before);
  EXPECT_EQ(changes(), 0u);
}

TEST_F(LibraryCommands, DeleteRemovesItemAndMediaAndNeverStrays) {
  start(
      {make_item("a", "u1", "2024-01-01T00:00:00Z"), make_item("b", "u2", "2024-01-01T00:00:00Z")});
  media_file("media/a/1.jpg", 3);
  media_file("media/b/1.jpg", 3);
  media_file("media/orphan/1.jpg", 3);
  // Deleting an item removes its whole media folder.
  ASSERT_TRUE(call("delete_item", {{"id", "a"}}));
  EXPECT_FALSE(fs::exists(dir / "media" / "a"));
  ASSERT_EQ(items_on_disk().size(), 1u);
  // An id no item has still succeeds, and its media folder is removed too.
  ASSERT_TRUE(call("delete_item", {{"id", "orphan"}}));
  EXPECT_FALSE(fs::exists(dir / "media" / "orphan"));
  // Ids that would name the media folder itself or anything outside it succeed, yet remove
  // nothing: b's file and items.json remain.
  for (const char* unsafe : {"..", ".", "", "../Library", "b/../..", "/"}) {
    ASSERT_TRUE(call("delete_item", {{"id", unsafe}})) << unsafe;
  }
  EXPECT_TRUE(fs::exists(dir / "media" / "b" / "1.jpg"));
  EXPECT_TRUE(fs::exists(dir / "items.json"));
  EXPECT_EQ(items_on_disk().size(), 1u);
  // Eight events: a, orphan, and the six ids above, each one.
  EXPECT_EQ(changes(), 8u);
}

TEST_F(LibraryCommands, StripHashtagsChangesOnlyTheText) {
  Item i = make_item("a", "u1", "2024-01-01T00:00:00Z");
  i.title = "#标题#";
  i.text = "今天 #旅行# 很好 #go";
  start({i});
  ASSERT_TRUE(call("strip_item_hashtags", {{"id", "a"}}));
  // Both hashtag forms are removed and the spaces around them collapse to one; the title keeps its
  // '#' marks.
  EXPECT_EQ(items_on_disk()[0].text, "今天 很好");
  EXPECT_EQ(items_on_disk()[0].title, "#标题#");
  EXPECT_EQ(call("strip_item_hashtags", {{"id", "b"}}).error(), "找不到这条收藏");
}

TEST_F(LibraryCommands, RetryItem) {
  Item failed = make_item("f", "https://x.com/1", "2024-01-01T00:00:00Z", ItemStatus::Failed);
  failed.error = "坏了";
  Item text = make_item("t", "", "2024-01-01T00:00:00Z", ItemStatus::Failed);
  start({failed, text});
  // An item without a url cannot be retried, and that refusal, like the unknown id, sends no
  // event.
  EXPECT_EQ(call("retry_item", {{"id", "t"}}).error(), "这条收藏没有原始链接，无法重新采集");
  EXPECT_EQ(call("retry_item", {{"id", "x"}}).error(), "找不到这条收藏");
  EXPECT_EQ(changes(), 0u);
  ASSERT_TRUE(call("retry_item", {{"id", "f"}}));
  const auto items = items_on_disk();
  // A retried item goes back to Pending with its error cleared; the other failed item is
  // untouched.
  EXPECT_EQ(items[0].status, ItemStatus::Pending);
  EXPECT_FALSE(items[0].error);
  EXPECT_EQ(items[1].status, ItemStatus::Failed);
  EXPECT_EQ(changes(), 1u);
}

TEST_F(LibraryCommands, RetryFailuresTakesOnlyRecentFailuresWithALink) {
  const std::string recent = format_rfc3339_utc(now_utc() - std::chrono::hours(24));
  // Thirty-one days old lies outside the recent window, so only r1 and r2 count: the text item has
  // no link and ok never failed.
  const std::string old = format_rfc3339_utc(now_utc() - std::chrono::hours(24 * 31));
  start({make_item("r1", "u1", recent, ItemStatus::Failed),
         make_item("old", "u2", old, ItemStatus::Failed),
         make_item("text", "", recent, ItemStatus::Failed), make_item("ok", "u3", recent),
         make_item("r2", "u4", recent, ItemStatus::Failed)});
  auto info = call("library_info");
  EXPECT_EQ((*info)["recentFailures"], 2);
  auto r = call("retry_failures");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dump(), "2");
  const auto items = items_on_disk();
  EXPECT_EQ(items[0].status, ItemStatus::Pending);
  EXPECT_EQ(items[1].status, ItemStatus::Failed);
  EXPECT_EQ(items[2].status, ItemStatus::Failed);
  EXPECT_EQ(items[4].status, ItemStatus::Pending);
  // The second call retries nothing yet still sends an event, which makes two.
  r = call("retry_failures");
  EXPECT_EQ(r->dump(), "0");
  EXPECT_EQ(changes(), 2u);
}

TEST_F(LibraryCommands, RandomItemChoosesOnlyReadyItems) {
  start({make_item("p", "u1", "2024-01-01T00:00:00Z", ItemStatus::Failed)});
  // With no ready item the reply is null.
  EXPECT_TRUE(call("random_item")->is_null());
  start({make_item("p", "u1", "2024-01-01T00:00:00Z", ItemStatus::Failed),
         make_item("r1", "u2", "2024-01-01T00:00:00Z"),
         make_item("r2", "u3", "2024-01-01T00:00:00Z")});
  std::set<std::string> seen;
  // Two hundred draws must all be ready items, and both must turn up.
  for (int i = 0; i < 200; ++i) seen.insert(call("random_item")->get<std::string>());
  EXPECT_EQ(seen, (std::set<std::string>{"r1", "r2"}));
}

TEST_F(LibraryCommands, CreateTagAndFolder) {
  Item tagged = make_item("a", "u1", "2024-01-01T00:00:00Z");
  tagged.tags = {"只在条目"};
  start({tagged});
  // The name is trimmed and loses its leading '#' marks; a name that leaves nothing is refused
  // without an event.
  ASSERT_TRUE(call("create_tag", {{"name", "  ##旅行 "}}));
  EXPECT_EQ(call("create_tag", {{"name", " ## "}}).error(), "名称不能为空");
  EXPECT_EQ(call("create_folder", {{"name", "  "}}).error(), "名称不能为空");
  EXPECT_EQ(changes(), 1u);
  const std::string before = file("collections.json");
  // A tag already on an item leaves collections.json byte for byte as it was, yet an event is
  // still sent.
  ASSERT_TRUE(call("create_tag", {{"name", "只在条目"}}));
  EXPECT_EQ(file("collections.json"), before);
  EXPECT_EQ(changes(), 2u);
  // Folder names are trimmed but keep '#'. The default folder stays first, and the item-only tag
  // is not written to the file.
  ASSERT_TRUE(call("create_folder", {{"name", " #读书 "}}));
  EXPECT_EQ(file("collections.json"),
            "{\n  \"folders\": [\n    \"收件箱\",\n    \"#读书\"\n  ],\n  \"tags\": [\n    "
            "\"旅行\"\n  ]\n}");
}

TEST_F(LibraryCommands, ClearLibraryKeepsFoldersAndTags) {
  start({make_item("a", "u1", "2024-01-01T00:00:00Z")},
        R"({"folders":["收件箱","读书"],"tags":["t"]})");
  media_file("media/a/1.jpg", 3);
  ASSERT_TRUE(call("clear_library"));
  // The media folder is kept but emptied, while folders and tags survive with counts of zero.
  EXPECT_EQ(file("items.json"), "[]");
  EXPECT_TRUE(fs::is_directory(dir / "media"));
  EXPECT_TRUE(fs::is_empty(dir / "media"));
  auto info = call("library_info");
  EXPECT_EQ((*info)["folders"].dump(),
            R"([{"name":"收件箱","count":0},{"name":"读书","count":0}])");
  EXPECT_EQ((*info)["tags"].dump(), R"([{"name":"t","count":0}])");
}

TEST_F(LibraryCommands, LibraryInfoOfAnEmptyLibrary) {
  start({});
  auto info = call("library_info");
  ASSERT_TRUE(info) << info.error();
  // picturesDir defaults to a Tessary folder inside the app's pictures folder when no save folder
  // is set.
  EXPECT_EQ(info->dump(),
            R"({"path":")" + dir.string() +
                R"(","itemCount":0,"favoriteCount":0,"mediaBytes":0,"storageImageBytes":0,)"
                R"("storageLiveBytes":0,"storageOtherBytes":0,"fileCount":0,"recentFailures":0,)"
                R"("folders":[{"name":"收件箱","count":0}],"tags":[],"version":"0.1.0",)"
                R"("icloudAvailable":false,"picturesDir":")" +
                (root / "Pictures" / "Tessary").string() + R"("})");
}

TEST_F(LibraryCommands, StorageFiguresCountEachFileOnce) {
  // The byte counts below follow from the files written further down.
  Item a = make_item("a", "u1", "2024-01-01T00:00:00Z");
  a.favorite = true;
  a.collection = "读书";
  a.tags = {"t", "t"};
  a.assets = {{AssetKind::Image, "media/a/1.jpg", std::nullopt},
              {AssetKind::Image, "media/a/1.jpg", std::nullopt},
              {AssetKind::Live, "media/a/2.jpg", "media/a/2.mov"},
              {AssetKind::Live, "media/a/3.jpg", "media/a/missing.mov"},
              {AssetKind::Video, "media/a/v.mp4", std::nullopt}};
  Item b = make_item("b", "u2", "2024-01-01T00:00:00Z");
  b.tags = {"t"};
  // media/b is a folder, not a file, and media/b/extra.bin is named by no asset.
  b.assets = {{AssetKind::Image, "media/a/1.jpg", std::nullopt},
              {AssetKind::Image, "media/b", std::nullopt}};
  start({a, b});
  media_file("media/a/1.jpg", 100);
  media_file("media/a/2.jpg", 20);
  media_file("media/a/2.mov", 3000);
  media_file("media/a/3.jpg", 4);
  media_file("media/a/v.mp4", 50000);
  media_file("media/b/extra.bin", 7);
  // A set save folder is what library_info reports as picturesDir.
  state->library_store->lock()->settings.saveImagesDir = "/pics";
  auto info = call("library_info");
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)["itemCount"], 2);
  EXPECT_EQ((*info)["favoriteCount"], 1);
  // Each file is counted once, wherever assets name it: 100+20+3000+4+50000+7 gives 53131 bytes in
  // six files.
  EXPECT_EQ((*info)["mediaBytes"], 53131);
  EXPECT_EQ((*info)["fileCount"], 6);
  // Images: 1.jpg, 2.jpg and 3.jpg, the stills of Live assets included, are 100+20+4 bytes; the
  // missing mov adds nothing to the 3000 live bytes.
  EXPECT_EQ((*info)["storageImageBytes"], 124);
  EXPECT_EQ((*info)["storageLiveBytes"], 3000);
  // The video's 50000 bytes and the 7 bytes of the unnamed file make the 50007 counted as other.
  EXPECT_EQ((*info)["storageOtherBytes"], 50007);
  EXPECT_EQ((*info)["folders"].dump(),
            R"([{"name":"收件箱","count":1},{"name":"读书","count":1}])");
  // a lists "t" twice but counts once, so two items give a count of 2.
  EXPECT_EQ((*info)["tags"].dump(), R"([{"name":"t","count":2}])");
  EXPECT_EQ((*info)["picturesDir"], "/pics");
}

TEST_F(LibraryCommands, AFailedSaveFailsTheCommandAndTakesNoEffect) {
  Item failed = make_item("b", "u2", "2099-01-01T00:00:00Z");
  failed.status = ItemStatus::Failed;
  failed.error = "网络错误";
  start({make_item("a", "u1", "2024-01-01T00:00:00Z"), failed});
  const std::string items_before = file("items.json");
  const std::vector<Item> memory_before = state->library_store->lock()->items;
  fs::create_directories(dir / "media" / "a");
  write_file_text(dir / "media" / "a" / "1.jpg", "jpeg");
  // A folder with contents stands where each temporary file would be written, so every save of
  // either file fails.
  fs::create_directories(dir / "items.json.tmp" / "x");
  fs::create_directories(dir / "collections.json.tmp" / "x");

  const std::pair<const char*, Json> calls[] = {
      {"update_item", {{"id", "a"}, {"patch", {{"title", "新"}}}}},
      {"strip_item_hashtags", {{"id", "a"}}},
      {"delete_item", {{"id", "a"}}},
      {"retry_item", {{"id", "b"}}},
      {"retry_failures", Json::object()},
      {"clear_library", Json::object()},
  };
  for (const auto& [name, args] : calls) {
    auto r = call(name, args);
    ASSERT_FALSE(r) << name;
    EXPECT_TRUE(r.error().starts_with("无法保存收藏：")) << name << ": " << r.error();
    // Memory is compared after each refusal, so a command cannot keep its change when its save
    // fails.
    EXPECT_EQ(state->library_store->lock()->items, memory_before) << name;
  }
  // The refused delete left a's media in place.
  EXPECT_TRUE(fs::exists(dir / "media" / "a" / "1.jpg"));
  auto tag = call("create_tag", {{"name", "x"}});
  ASSERT_FALSE(tag);
  EXPECT_TRUE(tag.error().starts_with("无法保存文件夹和标签：")) << tag.error();
  auto folders = call("library_info");
  ASSERT_TRUE(folders);
  // The refused tag was not kept in memory either.
  EXPECT_EQ((*folders)["tags"].dump(), "[]");

  // Later successful saves do not carry the refused changes with them.
  fs::remove_all(dir / "items.json.tmp");
  fs::remove_all(dir / "collections.json.tmp");
  EXPECT_EQ(file("items.json"), items_before);
  // With the blockers gone, this save writes only its own change; a's refused edits do not return.
  ASSERT_TRUE(call("update_item", {{"id", "b"}, {"patch", {{"favorite", true}}}}));
  auto on_disk = items_on_disk();
  ASSERT_EQ(on_disk.size(), 2u);
  EXPECT_EQ(on_disk[0], memory_before[0]);
  EXPECT_TRUE(on_disk[1].favorite);
  EXPECT_EQ(on_disk[1].status, ItemStatus::Failed);
  // The media folder survived the refused clear.
  EXPECT_TRUE(fs::exists(dir / "media"));
}

TEST_F(LibraryCommands, AnUnreadableLibraryIsKeptAsideNotOverwritten) {
  fs::create_directories(dir);
  write_file_text(dir / "items.json", "[{\"broken\":");
  state = make_app_state(app, root / "rules.json", site.client(), load_library(dir), Rules{});
  // The first save after an unreadable load writes an empty array and keeps the old bytes in a
  // file whose name starts with "items.unreadable-".
  ASSERT_TRUE(call("delete_item", {{"id", "x"}}));
  EXPECT_EQ(file("items.json"), "[]");
  bool kept = false;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().starts_with("items.unreadable-")) {
      kept = read_file_text(e.path()) == "[{\"broken\":";
    }
  }
  EXPECT_TRUE(kept);
}

// Faults of the disk while items.json is saved: the command fails with the save sentence, the old
// file stays byte for byte, memory equals it, and no temporary file is left.
TEST_F(LibraryCommands, DiskFaultsDuringASaveLeaveFileAndMemoryAsTheyWere) {
  struct Fault {
    const char* name;
    std::function<void(platform::FaultyFileSystem&)> set;
  };
  // Full at once, full after 300 bytes, 7-byte writes then full after 50, a failed sync and a
  // failed rename.
  const Fault faults[] = {
      {"full disk", [](auto& f) { f.fill_after(0); }},
      {"full after a part", [](auto& f) { f.fill_after(300); }},
      {"short writes, then full", [](auto& f) { f.limit_writes(7), f.fill_after(50); }},
      {"sync fails", [](auto& f) { f.fail(platform::FileOperation::Sync, EIO); }},
      {"rename fails", [](auto& f) { f.fail(platform::FileOperation::Rename, EIO); }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    // Each fault starts from a fresh folder, so no fault sees what an earlier one left.
    fs::remove_all(dir);
    start({make_item("a", "u1", "2024-01-01T00:00:00Z")});
    const std::string before = file("items.json");
    platform::FaultyFileSystem files;
    fault.set(files);
    {
      // The faulty file system is in use only inside this block; the real one is back after it.
      platform::ScopedFileSystem scope(files);
      auto updated = call("update_item", {{"id", "a"}, {"patch", {{"title", "新"}}}});
      ASSERT_FALSE(updated);
      EXPECT_TRUE(updated.error().starts_with("无法保存收藏：")) << updated.error();
      // A capture saves items.json too, and must fail with the same sentence.
      auto captured = call("capture", {{"text", "https://x.com/b/status/2"}});
      ASSERT_FALSE(captured);
      EXPECT_TRUE(captured.error().starts_with("无法保存收藏：")) << captured.error();
    }
    EXPECT_EQ(file("items.json"), before);
    EXPECT_FALSE(fs::exists(dir / "items.json.tmp"));
    auto listed = call("list_items");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0]["title"], items_on_disk()[0].title);
    // With the disk back, a capture saves; the refused title does not come back with it.
    ASSERT_TRUE(call("capture", {{"text", "https://x.com/b/status/2"}}));
    auto on_disk = items_on_disk();
    ASSERT_EQ(on_disk.size(), 2u);
    // The first item still has the title it had before the refused update.
    EXPECT_EQ(on_disk[0].title, "u1");
  }
}

// A program killed between writing the temporary file and the rename: the old items.json stands,
// and the next start removes what was left and loads the old library.
TEST_F(LibraryCommands, AStopBeforeTheRenameKeepsTheOldFile) {
  start({make_item("a", "u1", "2024-01-01T00:00:00Z")});
  const std::string before = file("items.json");
  platform::FaultyFileSystem files;
  // Reaching the rename throws ProcessStopped, as a kill after the temporary file is written
  // would.
  files.stop_at(platform::FileOperation::Rename);
  {
    platform::ScopedFileSystem scope(files);
    // A copy is saved directly, without the store, so only the file is affected.
    LibraryData copy = *state->library_store->lock();
    copy.items[0].title = "新";
    EXPECT_THROW((void)save_items(copy), platform::ProcessStopped);
  }
  EXPECT_EQ(file("items.json"), before);
  EXPECT_TRUE(fs::exists(dir / "items.json.tmp"));
  // Loading removes the leftover temporary file and reads the old items.
  LibraryData again = load_library(dir);
  EXPECT_FALSE(fs::exists(dir / "items.json.tmp"));
  ASSERT_EQ(again.items.size(), 1u);
  EXPECT_EQ(again.items[0].title, "u1");
}

// A change that saves both files: when collections.json cannot follow items.json, items.json is
// written back, so neither file keeps half of the change.
TEST_F(LibraryCommands, AChangeOfBothFilesIsWholeOrNotAtAll) {
  start({make_item("a", "u1", "2024-01-01T00:00:00Z")});
  const std::string items_before = file("items.json");
  // Only the collections save is blocked; items.json itself can be written.
  fs::create_directories(dir / "collections.json.tmp" / "x");
  // The change edits both files' data and gives an undo that reverses it. When collections.json
  // fails after items.json was written, the store applies the undo and writes items.json back.
  auto saved = state->library_store->change([](LibraryData& l) -> Result<LibraryChange> {
    l.items[0].collection = "新文件夹";
    l.collections.folders.push_back("新文件夹");
    return LibraryChange{.items = true,
                         .collections = true,
                         .undo =
                             [](LibraryData& u) {
                               u.items[0].collection = "收件箱";
                               u.collections.folders.pop_back();
                             },
                         .after_save = {},
                         .changed = true,
                         .what = ChangedItems::item("a")};
  });
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("无法保存文件夹和标签：")) << saved.error();
  EXPECT_EQ(file("items.json"), items_before);
  EXPECT_EQ(state->library_store->lock()->items, items_on_disk());
  EXPECT_EQ(changes(), 1u);
  // One event is still sent, naming a, so pages read it again.
  EXPECT_EQ(last_change(), R"({"all":false,"ids":["a"],"removed":[]})");  // read again
}

}  // namespace
}  // namespace tessary
